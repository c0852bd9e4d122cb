#pragma once

#include <QSize>
#include <QString>

#include <optional>

namespace quillane {

class PreferenceStore;

// The note panel size the user last dragged, kept between panels in the application's
// preferences as two reals.
class NotePanelSizeStore
{
public:
    static inline const QString widthKey = QStringLiteral("notePanelUserWidth");
    static inline const QString heightKey = QStringLiteral("notePanelUserHeight");

    explicit NotePanelSizeStore(PreferenceStore &defaults) : m_defaults(defaults) {}

    // A valid remembered size, or none. A stored pair that is wider than allowed is removed here;
    // one that is too small or not numbers is ignored and left as it is.
    std::optional<QSize> load();
    void store(const QSize &size);
    void remove();

private:
    PreferenceStore &m_defaults;
};

} // namespace quillane
