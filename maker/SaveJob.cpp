#include "SaveJob.h"

#include "ToolSupport.h"

TSaveJob::TSaveJob(TAlbumPlan plan, QString path, QObject* parent)
    : QObject(parent), m_plan(std::move(plan)), m_path(std::move(path))
{
}

TSaveJob::~TSaveJob()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void TSaveJob::Start()
{
    m_thread = std::thread([this] {
        bool ok = false;
        QString error;
        try {
            const int total = int(m_plan.Photos.size()) * 2;
            CreateAlbum(
                m_plan, m_path.toStdString(),
                [this, total](const TCreateProgress& p) {
                    const int done = int(p.Done) + (p.Stage == TCreateProgress::Writing ? int(p.Total) : 0);
                    QMetaObject::invokeMethod(
                        this, [this, done, total] { emit Progress(done, total); }, Qt::QueuedConnection);
                },
                &m_cancel);
            ok = true;
        } catch (const ECreateCancelled&) {
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, ok, error] { emit Finished(ok, error); }, Qt::QueuedConnection);
    });
}
