#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QTemporaryDir;

namespace quillane {

// The folder enchant keeps the user's own files in: the personal word lists (`<tag>.dic`, with the
// words taken out of the dictionary in `<tag>.exc`), the user's dictionaries and the order of the
// providers. Enchant reads a personal word list whole when it opens a dictionary, and again
// whenever the file changes, from inside the check of a word; so Quillane reads the user's lists
// itself (PersonalWordList) and lets enchant see only the rest of the folder.
class EnchantConfigFolder
{
public:
    EnchantConfigFolder() = delete;

    // The user's folder as enchant finds it: ENCHANT_CONFIG_DIR, else "enchant" in the XDG
    // configuration folder.
    static QString user();

    // Names the user's folder in ENCHANT_CONFIG_DIR when nothing does, which changes nothing for
    // enchant here or in the programs Quillane starts. Call it at start, before any thread: a later
    // Redirect then only replaces the variable's value, which other threads may read meanwhile,
    // instead of growing the environment under them.
    static void pin();

    // For as long as it lives, an enchant broker and dictionary set up in this process see a folder
    // of Quillane's own that holds links to everything in the user's folder but the personal word
    // lists. Enchant reads the variable only while setting up (a dictionary keeps the paths it was
    // opened with, and the folder may go once it is open), so the variable is the user's again
    // straight after and the programs Quillane starts keep using the user's lists. One at a time
    // in the process.
    class Redirect
    {
    public:
        Redirect();
        ~Redirect();
        Redirect(const Redirect &) = delete;
        Redirect &operator=(const Redirect &) = delete;

    private:
        std::unique_lock<std::mutex> m_lock;
        std::unique_ptr<QTemporaryDir> m_folder;
        std::optional<QByteArray> m_previous;
    };
};

} // namespace quillane
