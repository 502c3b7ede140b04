#include "SaveJob.h"

#include "ToolSupport.h"

TSaveJob::TSaveJob(TAlbumPlan plan, QString path, QObject* parent)
    : QObject(parent), m_plan(std::move(plan)), m_path(std::move(path)), m_news(this, [this](std::vector<TNews>& news) {
          for (const TNews& n : news) {
              if (n.finished)
                  emit Finished(n.ok, n.error);
              else
                  emit Progress(n.done, n.total);
          }
      })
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
                    m_news.Put(TNews{done, total, false, false, {}});
                },
                &m_cancel);
            ok = true;
        } catch (const ECreateCancelled&) {
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        m_news.Put(TNews{0, 0, true, ok, error});
    });
}
