#pragma once
#include <QWidget>

class QAbstractItemView;

// What an empty album shows in the middle of its photo grid, where the eye goes: what to
// do first, the key for it, and that photos may be dropped right there. It lies on the
// grid's viewport, so a drop on it is a drop on the grid; it keeps itself centred, and
// shows exactly while the grid's model is empty.
class TWelcomePanel : public QWidget {
    Q_OBJECT
public:
    // A child of `view`'s viewport, owned by it.
    explicit TWelcomePanel(QAbstractItemView* view);

signals:
    void AddPhotosClicked();
    void AddFolderClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow();
    QAbstractItemView* m_view;
};
