/*
 * Implements the undo commands as thin calls into TMakerDocument's Apply methods, keeping what
 * each needs to go back.
 */
#include "MakerCommands.h"

TInsertPhotosCommand::TInsertPhotosCommand(TMakerDocument* doc, int row, QList<TMakerPhoto> photos,
                                           const QString& text)
    : QUndoCommand(text), m_doc(doc), m_row(row), m_photos(std::move(photos))
{
}

void TInsertPhotosCommand::redo() { m_doc->ApplyInsert(m_row, m_photos); }
void TInsertPhotosCommand::undo() { m_doc->ApplyRemove(m_row, int(m_photos.size())); }

TRemovePhotosCommand::TRemovePhotosCommand(TMakerDocument* doc, QList<int> rows, const QString& text)
    : QUndoCommand(text), m_doc(doc), m_rows(std::move(rows))
{
}

void TRemovePhotosCommand::redo()
{
    m_removed.clear();
    // Rows go from last to first so each removal leaves the lower rows' indices unchanged, and
    // prepend keeps m_removed in m_rows order. With rows {1, 3}, row 3 goes first, then row 1.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i)
        m_removed.prepend(m_doc->ApplyRemove(m_rows[i], 1).front());
}

void TRemovePhotosCommand::undo()
{
    // Inserting in ascending order restores the list: with {1, 3}, the photo goes back at row 1
    // first, so row 3 again means the place it had before.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_doc->ApplyInsert(m_rows[i], {m_removed[i]});
}

TPermutePhotosCommand::TPermutePhotosCommand(TMakerDocument* doc, QList<int> newOrder, const QString& text)
    : QUndoCommand(text), m_doc(doc), m_order(std::move(newOrder)), m_inverse(m_order.size())
{
    // Builds the inverse permutation: order {2, 0, 1} gives inverse[2]=0, inverse[0]=1 and
    // inverse[1]=2, that is {1, 2, 0}. Every value must be a distinct index below the size.
    for (qsizetype i = 0; i < m_order.size(); ++i)
        m_inverse[m_order[i]] = int(i);
}

void TPermutePhotosCommand::redo() { m_doc->ApplyPermutation(m_order); }
void TPermutePhotosCommand::undo() { m_doc->ApplyPermutation(m_inverse); }

TSetSettingsCommand::TSetSettingsCommand(TMakerDocument* doc, TMakerSettings before, TMakerSettings after, int field,
                                         const QString& text)
    : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)), m_field(field)
{
}

bool TSetSettingsCommand::mergeWith(const QUndoCommand* other)
{
    // id() is -1 for changes that never merge, so Qt only asks for one field's changes.
    m_after = static_cast<const TSetSettingsCommand*>(other)->m_after;
    setObsolete(m_after == m_before); // typed and typed back: no step at all
    return true;
}

TSetPhotoShowsCommand::TSetPhotoShowsCommand(TMakerDocument* doc, QList<int> rows, QList<TShowPhoto> before,
                                             QList<TShowPhoto> after, const QString& text, bool merges)
    : QUndoCommand(text), m_doc(doc), m_rows(std::move(rows)), m_before(std::move(before)), m_after(std::move(after)),
      m_merges(merges)
{
}

bool TSetPhotoShowsCommand::mergeWith(const QUndoCommand* other)
{
    const auto* next = static_cast<const TSetPhotoShowsCommand*>(other);
    // Typing into one field for the same photos is one step; another field is another.
    if (next->m_rows != m_rows || next->text() != text())
        return false;
    // As with settings, the first before-state stays, and an obsolete command is dropped from the
    // stack by QUndoStack.
    m_after = next->m_after;
    setObsolete(m_after == m_before);
    return true;
}
