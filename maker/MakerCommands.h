/*
 * Declares the undo commands that change a TMakerDocument through its Apply methods; each stores
 * both states, or enough to rebuild them, so redo and undo are single calls. The two settings
 * commands merge repeated edits through id() and mergeWith, and become obsolete when an edit
 * returns to where it started.
 */
#pragma once
#include <QUndoCommand>

#include "MakerDocument.h"

// The undoable edits of a TMakerDocument. Each keeps what it needs to go both ways.

class TInsertPhotosCommand : public QUndoCommand {
public:
    TInsertPhotosCommand(TMakerDocument* doc, int row, QList<TMakerPhoto> photos, const QString& text);
    void redo() override;
    void undo() override;

private:
    TMakerDocument* m_doc;
    // Where the first inserted photo goes; undo removes m_photos.size() rows starting here.
    int m_row;
    QList<TMakerPhoto> m_photos;
};

class TRemovePhotosCommand : public QUndoCommand {
public:
    TRemovePhotosCommand(TMakerDocument* doc, QList<int> rows, const QString& text); // rows ascending
    void redo() override;
    void undo() override;

private:
    TMakerDocument* m_doc;
    QList<int> m_rows;
    // Filled by each redo in m_rows order, so undo can put each photo back at its row.
    QList<TMakerPhoto> m_removed;
};

class TPermutePhotosCommand : public QUndoCommand {
public:
    TPermutePhotosCommand(TMakerDocument* doc, QList<int> newOrder, const QString& text);
    void redo() override;
    void undo() override;

private:
    TMakerDocument* m_doc;
    QList<int> m_order;
    // What undo applies; the constructor builds it as the inverse of m_order.
    QList<int> m_inverse;
};

class TSetSettingsCommand : public QUndoCommand {
public:
    TSetSettingsCommand(TMakerDocument* doc, TMakerSettings before, TMakerSettings after, int field,
                        const QString& text);
    void redo() override { m_doc->ApplySettings(m_after); }
    void undo() override { m_doc->ApplySettings(m_before); }
    // Commands with the same field id merge; QUndoStack never merges a command whose id is -1.
    int id() const override { return m_field; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    TMakerDocument* m_doc;
    TMakerSettings m_before, m_after;
    int m_field;
};

// Sets the show settings of some photos; typing into one field merges, when `merges`.
class TSetPhotoShowsCommand : public QUndoCommand {
public:
    TSetPhotoShowsCommand(TMakerDocument* doc, QList<int> rows, QList<TShowPhoto> before, QList<TShowPhoto> after,
                          const QString& text, bool merges = true);
    void redo() override { m_doc->ApplyPhotoShows(m_rows, m_after); }
    void undo() override { m_doc->ApplyPhotoShows(m_rows, m_before); }
    // Every merging photo-show command shares id 100, and mergeWith then refuses those for other
    // rows or with another field's text.
    int id() const override { return m_merges ? 100 : -1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    TMakerDocument* m_doc;
    QList<int> m_rows;
    QList<TShowPhoto> m_before, m_after;
    bool m_merges;
};
