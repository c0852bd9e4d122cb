#pragma once

#include <QTranslator>

namespace quillane {

// The English forms of texts that carry a count. A counted text is written once, with "(s)" where the
// plural ending goes ("%n minute(s) ago"), and looked up with its count; without a catalogue Qt would
// show "(s)" as it stands. This translator drops it for a count of one and writes "s" otherwise.
// Catalogues installed later are asked first, so a real translation still wins.
class EnglishPluralForms final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Installs one instance on the running application (once, however often it is called).
    static void install();
};

} // namespace quillane
