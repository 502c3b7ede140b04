#pragma once
#include <QListView>

// The grid of photos: a wrapping list with the thumbnail above its name. It is a list
// view rather than Qt's icon mode because icon mode answers a drag inside the view by
// moving the icon on the screen; here every drop reaches the model as a reordering.
class TPhotoGrid : public QListView {
    Q_OBJECT
public:
    explicit TPhotoGrid(QWidget* parent = nullptr);

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;
};
