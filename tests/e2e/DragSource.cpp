// drag-source: a stand-in for a file manager in the end-to-end tests. It shows a small
// cyan window at the given place and, on a mouse press, starts a real drag (XDND on X11)
// carrying the given files as URLs, as a file manager does. When the drag ends it prints
// "taken" or "refused" (or cancelled). It stays until it is closed or terminated: the
// target asks it for the files' names only after the drop, and on X11 the drag has ended
// for the source by then.
//
// usage: drag-source X Y FILE...
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>
#include <QUrl>
#include <QWidget>

// The window the drag starts from; it owns nothing but its list of files.
class TDragSource : public QWidget {
public:
    explicit TDragSource(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle("drag source");
        setFixedSize(160, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::cyan); }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const bool taken = drag->exec(Qt::CopyAction) == Qt::CopyAction;
        QTextStream(stdout) << (taken ? "taken" : "refused") << Qt::endl;
    }

private:
    const QList<QUrl> m_urls;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        QTextStream(stderr) << "usage: drag-source X Y FILE...\n";
        return 2;
    }
    QList<QUrl> urls;
    for (const QString& path : args.mid(3))
        urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    TDragSource source(urls);
    source.move(args[1].toInt(), args[2].toInt());
    source.show();
    return app.exec();
}
