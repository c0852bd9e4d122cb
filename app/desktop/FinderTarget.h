#pragma once

#include <QUrl>

namespace quillane {

// The folder that the file manager's window shows: `trusted` when the file manager is in front or
// was left less than 10 seconds ago (a note may be filed there without asking), `suggested`
// otherwise (it only pre-selects the folder picker).
struct FinderFolderLookup
{
    enum class Kind { trusted, suggested };

    Kind kind = Kind::suggested;
    QUrl folder; // a file URL

    static FinderFolderLookup trusted(const QUrl &folder) { return {Kind::trusted, folder}; }
    static FinderFolderLookup suggested(const QUrl &folder) { return {Kind::suggested, folder}; }
    bool isTrusted() const { return kind == Kind::trusted; }
    bool operator==(const FinderFolderLookup &) const = default;
};

// What the file manager points at: the first selected item (a file or a folder) or a window's folder.
struct FinderTarget
{
    enum class Kind { selection, window };

    Kind kind = Kind::window;
    QUrl selection;            // when kind is selection
    FinderFolderLookup window; // when kind is window

    static FinderTarget fromSelection(const QUrl &item) { return {Kind::selection, item, {}}; }
    static FinderTarget fromWindow(const FinderFolderLookup &lookup) { return {Kind::window, {}, lookup}; }
    bool operator==(const FinderTarget &) const = default;
};

// Whether the file manager can be asked what it shows. No prompt exists on Linux, so nothing is ever
// refused: `granted` when a source answers, `unavailable` when none does, `notDetermined` until the
// first check.
enum class FinderAutomationStatus { granted, notDetermined, unavailable };

} // namespace quillane
