#pragma once

#include "app/storage/RecentNote.h"

#include <QObject>

namespace quillane {

// Carries a recent note as a menu item's object, so the menu's actions can read it back.
class RecentNoteBox final : public QObject
{
    Q_OBJECT
public:
    explicit RecentNoteBox(RecentNote note, QObject *parent = nullptr) : QObject(parent), m_note(std::move(note)) {}

    const RecentNote &note() const { return m_note; }

private:
    RecentNote m_note;
};

} // namespace quillane
