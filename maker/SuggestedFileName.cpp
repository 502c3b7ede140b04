#include "SuggestedFileName.h"

#include <QList>

QString SuggestedFileName(const QString& title, const QString& fallback)
{
    QString name;
    bool afterLetter = false;
    for (const uint c : title.toUcs4()) {
        const bool selector = (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
        // Marks go with the letter before them (an accent), never alone after an emoji.
        const bool keep = QChar::isLetterOrNumber(c) || (QChar::isMark(c) && afterLetter && !selector);
        const char32_t one = c;
        if (keep)
            name += QString::fromUcs4(&one, 1);
        else if (c < 0x80 && QStringLiteral(" -_.(),").contains(QChar(c)))
            name += QChar(c);
        else if (c < 0x80 && QStringLiteral("/\\:*?\"<>|").contains(QChar(c)))
            name += '-';
        else if (QChar::isSpace(c))
            name += ' ';
        afterLetter = keep;
    }
    name = name.simplified();
    // A name of dots alone would be this folder or the one above it.
    while (name.startsWith('.'))
        name.remove(0, 1);
    name = name.trimmed();
    return name.isEmpty() ? fallback : name;
}
