/*
 * Reads and writes a slideshow description as JSON: ShowFromJson parses the file text into a
 * TShowSection, and ShowToJson turns a section back into one line of JSON. The helpers in the
 * unnamed namespace each parse one part: a whole number, a string, a two-word choice, a rectangle,
 * a motion, a caption or a photo entry. Each reports a problem by throwing TEntryError with a bare
 * message, and ShowFromJson rethrows it as EToolError with the file name in front, and for photo
 * entries the entry index as well. The writer leaves out a zero hold, any motion that is neither
 * Auto nor Custom, an empty caption or name, a bottom caption place and the default caption size.
 */
#include "ShowJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <set>

#include "ToolSupport.h"

namespace {

// Carries only the message, without the file or the entry, so the parsers need not know where they
// are called from; ShowFromJson turns each one it catches into EToolError.
class TEntryError {
public:
    std::string what;
};

// Throwing lets a parser stop at the first fault from any depth, and [[noreturn]] lets callers use
// it where a value would otherwise be needed.
[[noreturn]] void Bad(const std::string& what) { throw TEntryError{what}; }

// Rejects any key not in `keys`, so a misspelt key is reported instead of quietly falling back to
// a default. `where` is appended to the message, such as " in the caption", and is empty at the
// top level.
void OnlyKeys(const QJsonObject& o, const std::set<QString>& keys, const std::string& where)
{
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!keys.count(it.key()))
            Bad("unknown key \"" + it.key().toStdString() + "\"" + where);
}

// A whole number in 0..max.
uint32_t Whole(const QJsonValue& v, double max, const std::string& what)
{
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > max || d != std::floor(d))
        Bad(what + " must be a whole number from 0 to " + std::to_string(uint64_t(max)));
    return uint32_t(d);
}

std::string Text(const QJsonValue& v, const std::string& what)
{
    // There is no conversion, so a number or null where text is expected is an error, not an empty
    // string.
    if (!v.isString())
        Bad(what + " must be a string");
    return v.toString().toStdString();
}

// Whether `key`, one of two words, is the second; the first is its default.
bool OtherWord(const QJsonObject& o, const char* key, const std::string& whose, const char* first, const char* second)
{
    // A missing key means the first word, the default.
    if (!o.contains(key))
        return false;
    const std::string word = Text(o.value(key), whose + " \"" + key + "\"");
    // whose ends in "'s", and substr drops those two characters: with whose "the motion's" and key
    // "easing", the message reads unknown easing "x" in the motion.
    if (word != first && word != second)
        Bad("unknown " + std::string(key) + " \"" + word + "\" in " + whose.substr(0, whose.size() - 2) + " (use \"" +
            first + "\" or \"" + second + "\")");
    return word == second;
}

TShowRect Rect(const QJsonValue& v, const char* what)
{
    // toArray on a non-array gives an empty array, but isArray is tested too so the message names
    // the real fault. All four numbers go through Whole, bounded by MaxShowRectSide.
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4)
        Bad(std::string("the motion's \"") + what + "\" must be [x, y, w, h]");
    const std::string name = std::string("the motion's \"") + what + "\" values";
    return {Whole(a[0], MaxShowRectSide, name), Whole(a[1], MaxShowRectSide, name), Whole(a[2], MaxShowRectSide, name),
            Whole(a[3], MaxShowRectSide, name)};
}

TPhotoMotion Motion(const QJsonValue& v)
{
    TPhotoMotion m;
    // A string picks a preset. "none" returns a default-constructed TPhotoMotion, so it replaces
    // whatever motion the album gives the entry.
    if (v.isString()) {
        const QString s = v.toString();
        if (s == "none")
            return m;
        if (s == "auto")
            return m.Kind = TMotionKind::Auto, m;
        Bad("unknown motion \"" + s.toStdString() + "\" (use \"none\", \"auto\" or {\"from\", \"to\", \"easing\"})");
    }
    if (!v.isObject())
        Bad("\"motion\" must be \"none\", \"auto\" or {\"from\", \"to\", \"easing\"}");
    const QJsonObject o = v.toObject();
    OnlyKeys(o, {"from", "to", "easing"}, " in the motion");
    // In the object form, "from" and "to" are required, because a missing key gives a non-array
    // value that Rect rejects. "easing" is optional and stays linear unless it is "ease-in-out".
    m.Kind = TMotionKind::Custom;
    m.From = Rect(o.value("from"), "from");
    m.To = Rect(o.value("to"), "to");
    if (OtherWord(o, "easing", "the motion's", "linear", "ease-in-out"))
        m.Easing = TEasing::EaseInOut;
    return m;
}

TCaption Caption(const QJsonValue& v)
{
    if (!v.isObject())
        Bad("\"caption\" must be {\"text\", \"place\", \"size\"}");
    const QJsonObject o = v.toObject();
    OnlyKeys(o, {"text", "place", "size"}, " in the caption");
    TCaption c;
    c.Text = Text(o.value("text"), "the caption's \"text\"");
    if (OtherWord(o, "place", "the caption's", "bottom", "top"))
        c.Place = TCaptionPlace::Top;
    // The size is a share of the screen's height, checked against the permille bounds with a 1e-9
    // tolerance so a share written exactly at a bound survives rounding. It is stored rounded to
    // permille, so both 0.05 and 0.0504 become 50.
    if (o.contains("size")) {
        const QJsonValue size = o.value("size");
        const double share = size.toDouble(-1);
        if (!size.isDouble() || share < MinCaptionPermille / 1000.0 - 1e-9 || share > MaxCaptionPermille / 1000.0 + 1e-9)
            Bad("the caption's \"size\" must be a share of the screen's height from " +
                std::to_string(MinCaptionPermille / 1000.0).substr(0, 4) + " to " +
                std::to_string(MaxCaptionPermille / 1000.0).substr(0, 4));
        c.SizePermille = uint16_t(std::lround(share * 1000));
    }
    return c;
}

TShowPhoto Photo(const QJsonValue& v, TMotionKind motion)
{
    if (!v.isObject())
        Bad("it must be an object");
    const QJsonObject o = v.toObject();
    OnlyKeys(o, {"hold_ms", "motion", "caption", "name"}, "");
    TShowPhoto p;
    // The album's motion is set first so that an entry with no "motion" key keeps it; a "motion"
    // key replaces the whole motion, not only its kind.
    p.Motion.Kind = motion;
    if (o.contains("hold_ms")) {
        // Whole enforces 0..MaxHoldMs, and the lower bound is checked separately so its message
        // can give the value that was read.
        p.HoldMs = Whole(o.value("hold_ms"), MaxHoldMs, "\"hold_ms\"");
        if (p.HoldMs < MinHoldMs)
            Bad("\"hold_ms\" " + std::to_string(p.HoldMs) + " is below " + std::to_string(MinHoldMs));
    }
    if (o.contains("motion"))
        p.Motion = Motion(o.value("motion"));
    if (o.contains("caption"))
        p.Caption = Caption(o.value("caption"));
    if (o.contains("name"))
        p.Name = Text(o.value("name"), "\"name\"");
    // Once the per-key checks pass, ShowPhotoFault judges the entry as a whole; a non-empty string
    // is its message.
    if (const std::string fault = ShowPhotoFault(p); !fault.empty())
        Bad(fault);
    return p;
}

// Formats a rectangle as it is written in the JSON form, such as [0, 0, 1920, 1080]. It overloads
// the parsing Rect above by argument type.
std::string Rect(const TShowRect& r)
{
    return "[" + std::to_string(r.X) + ", " + std::to_string(r.Y) + ", " + std::to_string(r.W) + ", " +
           std::to_string(r.H) + "]";
}

} // namespace

TShowSection ShowFromJson(const std::string& fileName, const std::string& text, size_t photoCount, TMotionKind motion)
{
    // Every error from here on starts with this prefix, so the user sees which file is wrong.
    const std::string where = "show file " + fileName + ": ";
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    // A parse failure gives a null document, and the message reports Qt's reason and the byte
    // offset.
    if (doc.isNull())
        throw EToolError(where + "not JSON: " + error.errorString().toStdString() + " at byte " +
                         std::to_string(error.offset));
    if (!doc.isObject())
        throw EToolError(where + "it must hold one object, {\"photos\": [...], ...}");
    const QJsonObject root = doc.object();
    TShowSection show;
    // The top-level checks run inside try so that any TEntryError gains the file prefix. "photos"
    // is required, since a missing key is not an array.
    try {
        OnlyKeys(root, {"photos", "fit_to_music", "music_name"}, "");
        if (root.contains("fit_to_music")) {
            if (!root.value("fit_to_music").isBool())
                Bad("\"fit_to_music\" must be true or false");
            show.FitToMusic = root.value("fit_to_music").toBool();
        }
        if (root.contains("music_name"))
            show.MusicName = Text(root.value("music_name"), "\"music_name\"");
        if (!root.value("photos").isArray())
            Bad("\"photos\" must be a list with an entry for each photo");
    } catch (const TEntryError& e) {
        throw EToolError(where + e.what);
    }
    const QJsonArray photos = root.value("photos").toArray();
    // Entries map to photos by position only, so the list must have exactly photoCount entries;
    // with 0 photos an empty list passes.
    if (size_t(photos.size()) != photoCount)
        throw EToolError(where + "\"photos\" has " + std::to_string(photos.size()) + " entries for " +
                         std::to_string(photoCount) + " photos; give one for each photo, in album order");
    for (qsizetype i = 0; i < photos.size(); ++i) {
        try {
            // Each entry is parsed on its own, and the first bad one stops the parse with its
            // index in the message.
            show.Photos.push_back(Photo(photos[i], motion));
        } catch (const TEntryError& e) {
            throw EToolError(where + "entry " + std::to_string(i) + " (photo " + std::to_string(i) + "): " + e.what);
        }
    }
    // After all entries are read, ShowSectionFault checks the section as a whole.
    if (const std::string fault = ShowSectionFault(show); !fault.empty())
        throw EToolError(where + fault);
    return show;
}

std::string ShowToJson(const TShowSection& show)
{
    // Keys come out in the order written here, and every string value goes through JsonString for
    // quoting and escapes.
    std::string out = "{\"photos\": [";
    for (size_t i = 0; i < show.Photos.size(); ++i) {
        const TShowPhoto& p = show.Photos[i];
        std::string fields;
        // add puts a comma before every field but the first, so an entry holding only defaults is
        // written as {}.
        auto add = [&](const std::string& key, const std::string& value) {
            fields += (fields.empty() ? "\"" : ", \"") + key + "\": " + value;
        };
        if (p.HoldMs != 0)
            add("hold_ms", std::to_string(p.HoldMs));
        // Only the Auto and Custom kinds are written; any other kind is left out.
        if (p.Motion.Kind == TMotionKind::Auto)
            add("motion", "\"auto\"");
        else if (p.Motion.Kind == TMotionKind::Custom)
            add("motion", "{\"from\": " + Rect(p.Motion.From) + ", \"to\": " + Rect(p.Motion.To) + ", \"easing\": " +
                              (p.Motion.Easing == TEasing::EaseInOut ? "\"ease-in-out\"" : "\"linear\"") + "}");
        if (!p.Caption.Text.empty()) {
            std::string caption = "{\"text\": " + JsonString(p.Caption.Text);
            if (p.Caption.Place == TCaptionPlace::Top)
                caption += ", \"place\": \"top\"";
            // %g prints the shortest form, so 50 permille becomes 0.05 and 125 becomes 0.125, the
            // share the reader expects.
            if (p.Caption.SizePermille != DefaultCaptionPermille) {
                char size[16];
                std::snprintf(size, sizeof size, "%g", p.Caption.SizePermille / 1000.0);
                caption += std::string(", \"size\": ") + size;
            }
            add("caption", caption + "}");
        }
        if (!p.Name.empty())
            add("name", JsonString(p.Name));
        out += (i ? ", {" : "{") + fields + "}";
    }
    // fit_to_music is always written, and music_name only when it is not empty.
    out += std::string("], \"fit_to_music\": ") + (show.FitToMusic ? "true" : "false");
    if (!show.MusicName.empty())
        out += ", \"music_name\": " + JsonString(show.MusicName);
    return out + "}";
}
