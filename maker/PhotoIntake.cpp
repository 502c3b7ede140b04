/*
 * Examine posts paths and row to m_worker; its job runs TMakerDocument::Examine and puts the
 * result in m_results, whose batches are emitted as one Examined each.
 */
#include "PhotoIntake.h"

TPhotoIntake::TPhotoIntake(QObject* parent)
    : QObject(parent), m_results(this,
                                 [this](std::vector<std::pair<TMakerDocument::TIntake, int>>& results) {
                                     for (const auto& [intake, row] : results)
                                         emit Examined(intake, row);
                                 }),
      m_worker([this](std::pair<QStringList, int> request) {
          m_results.Put({TMakerDocument::Examine(request.first), request.second});
      })
{
}

void TPhotoIntake::Examine(const QStringList& paths, int row) { m_worker.Post({paths, row}); }
