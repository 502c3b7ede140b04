/*
 * Turns man-page source into HTML, one line at a time. ManPageToHtml decides per line whether it
 * is text or a macro and keeps two flags, an open paragraph and a pending .TP term, in lambdas
 * shared across lines. Text lines and macro arguments pass through Inline, which turns escapes
 * into characters and font changes into tags. Arguments splits a macro's rest into words. Tagged
 * wraps a piece in a tag, or leaves it bare when the tag is empty.
 */
#include "ManPageHtml.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The text of one line with its escapes turned into characters and font changes into
// tags (closed at the line's end), HTML-escaped.
QString Inline(const QString& text)
{
    // Two-letter names for \(xx and \[xx]; an unknown name yields nothing.
    static const QList<std::pair<QString, QString>> named = {
        {"em", "\u2014"}, {"en", "\u2013"}, {"mu", "\u00d7"}, {"co", "\u00a9"}, {"lq", "\u201c"},
        {"rq", "\u201d"}, {"oq", "\u2018"}, {"cq", "\u2019"}, {"bu", "\u2022"}, {"aq", "'"},
        {"dq", "\""},     {"hy", "-"},      {"ti", "~"},      {"ha", "^"}};
    QString out;
    QString font; // the open tag, "b" or "i"
    // Closes the open font tag before opening the next, so tags never nest; an empty name only
    // closes.
    auto setFont = [&](const QString& f) {
        if (!font.isEmpty())
            out += "</" + font + ">";
        font = f;
        if (!font.isEmpty())
            out += "<" + font + ">";
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A lone backslash at the very end of the line is kept as text.
        if (c != '\\' || i + 1 == text.size()) {
            out += QString(c).toHtmlEscaped();
            continue;
        }
        const QChar e = text[++i];
        if (e == 'f' && i + 1 < text.size()) {
            const QChar f = text[++i];
            // Any font but B or I (R, P, …) returns to plain text.
            setFont(f == 'B' ? "b" : f == 'I' ? "i" : "");
        } else if (e == '(' && i + 2 < text.size()) {
            const QString name = text.mid(i + 1, 2);
            i += 2;
            for (const auto& [n, ch] : named)
                if (n == name)
                    out += ch;
        } else if (e == '[') {
            const qsizetype end = text.indexOf(']', i);
            // An unclosed \[ drops the rest of the line.
            if (end < 0)
                break;
            const QString name = text.mid(i + 1, end - i - 1);
            i = end;
            bool ok = false;
            // \[u00e9]-style names are hexadecimal code points; anything else is looked up by
            // name.
            const uint code = name.startsWith('u') ? name.mid(1).toUInt(&ok, 16) : 0;
            if (ok)
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1).toHtmlEscaped();
            else
                for (const auto& [n, ch] : named)
                    if (n == name)
                        out += ch;
        } else if (e == '-' || e == 'e' || e == '\\') {
            out += e == '-' ? QStringLiteral("-") : QStringLiteral("\\");
        } else if (e == '&' || e == ':') {
            // zero-width
        } else {
            out += QString(e).toHtmlEscaped();
        }
    }
    // A font left open at the line's end is closed here.
    setFont({});
    return out;
}

// A macro's arguments: words, or "quoted words".
QStringList Arguments(const QString& rest)
{
    QStringList args;
    // A quoted argument may hold spaces and "" for a literal quote; group 1 is null for unquoted
    // words, which group 2 takes.
    static const QRegularExpression word(R"re("((?:[^"]|"")*)"|(\S+))re");
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        const auto m = it.next();
        args.append(m.captured(1).isNull() ? m.captured(2) : m.captured(1).replace("\"\"", "\""));
    }
    return args;
}

QString Tagged(const QString& tag, const QString& html) { return tag.isEmpty() ? html : "<" + tag + ">" + html + "</" + tag + ">"; }

} // namespace

QString ManPageToHtml(const QString& roff)
{
    QString html;
    bool inParagraph = false;
    bool termNext = false; // .TP: the next line is the term, what follows its description
    auto close = [&] {
        if (inParagraph)
            html += "</p>\n";
        inParagraph = false;
    };
    // Adds a piece to the open paragraph, opening one if needed. A space separates pieces unless
    // the paragraph has just opened, broken or indented.
    auto text = [&](const QString& piece) {
        if (!inParagraph)
            html += "<p>";
        else if (!html.endsWith("<br>") && !html.endsWith("<p>") && !html.endsWith("&nbsp;"))
            html += ' ';
        inParagraph = true;
        html += piece;
        // After a .TP term, a break and an indent start its description.
        if (termNext) {
            html += "<br>\n&nbsp;&nbsp;&nbsp;&nbsp;";
            termNext = false;
        }
    };
    for (const QString& line : roff.split('\n')) {
        // Lines starting with '.' or '\'' are control lines; blank text lines add nothing.
        if (!line.startsWith('.') && !line.startsWith('\'')) {
            if (!line.trimmed().isEmpty())
                text(Inline(line));
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        // ".SH NAME" gives "SH"; a line with no space gives everything after the dot.
        const QString macro = line.mid(1, space < 0 ? -1 : space - 1);
        const QStringList args = Arguments(space < 0 ? QString() : line.mid(space + 1));
        // Each font macro's tags: the first for even arguments and the second for odd ones. An
        // empty tag means plain text.
        static const QHash<QString, std::pair<QString, QString>> fonts = {
            {"B", {"b", "b"}},  {"I", {"i", "i"}},  {"BR", {"b", ""}}, {"RB", {"", "b"}},
            {"IR", {"i", ""}},  {"RI", {"", "i"}},  {"BI", {"b", "i"}}, {"IB", {"i", "b"}}};
        if (macro == "SH" || macro == "SS") {
            close();
            html += Tagged(macro == "SH" ? "h2" : "h3", Inline(args.join(' '))) + "\n";
        } else if (macro == "PP" || macro == "LP" || macro == "P") {
            close();
        } else if (macro == "TP") {
            close();
            termNext = true;
        } else if (macro == "br") {
            if (inParagraph)
                html += "<br>";
        } else if (const auto f = fonts.constFind(macro); f != fonts.constEnd()) {
            QString piece;
            // Two-letter forms alternate fonts with no space between arguments; .B and .I use one
            // font and join with spaces.
            const bool alternate = macro.size() == 2;
            for (qsizetype i = 0; i < args.size(); ++i)
                piece += Tagged(i % 2 == 0 || !alternate ? f->first : f->second, Inline(args[i])) +
                         (alternate || i + 1 == args.size() ? "" : " ");
            text(piece);
        }
        // .TH, comments (.\") and anything else: nothing to show
    }
    close();
    return html;
}
