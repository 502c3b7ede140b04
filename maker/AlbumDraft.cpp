/*
 * Turns a maker draft into compact JSON and back. DraftBytes writes the settings, each photo's
 * path and facts, and the photos' show settings as one base64 show section built with the album's
 * own serializer. ReadDraft parses the JSON, checks every field through Need and NeedInt, and
 * rebuilds the draft, turning any mismatch into an EDraftError. The show section is read last,
 * because its photo count must match the photos array read before it.
 */
#include "AlbumDraft.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ShowSection.h"

namespace {

// ReadDraft refuses any other value from 1 to 1000 as written by a later maker.
constexpr int DraftVersion = 1;

// The photos' own show settings in the album's own section format, so that whatever
// that section learns to hold is kept here too.
QByteArray ShowBytes(const TAlbumDraft& draft)
{
    // One entry per photo in draft order, so ReadShows can ask for exactly as many as the photos
    // array holds.
    TShowSection show;
    for (const TMakerPhoto& p : draft.Photos)
        show.Photos.push_back(p.Show);
    try {
        const std::vector<uint8_t> bytes = SerializeShowSection(show);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    } catch (const EShowSectionError&) {
        return {}; // a value out of bounds (saving would say so): the photos come back without their own times
    }
}

std::vector<TShowPhoto> ReadShows(const QByteArray& bytes, size_t photoCount)
{
    // An empty section, which is what ShowBytes gives on failure, means every photo gets default
    // show settings rather than an error.
    if (bytes.isEmpty())
        return std::vector<TShowPhoto>(photoCount);
    if (size_t(bytes.size()) < ShowFooterBytes)
        throw EDraftError("the photos' settings are cut short");
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The footer sits at the very end. Its recorded size must equal the count of bytes before it,
    // and its CRC is handed to ParseShowSection along with the payload.
    const size_t payloadSize = size_t(bytes.size()) - ShowFooterBytes;
    uint64_t size = 0;
    uint32_t crc = 0;
    uint16_t version = 0;
    try {
        if (!ReadShowFooter(data + payloadSize, size, crc, version) || size != payloadSize)
            throw EDraftError("the photos' settings are damaged");
        // Given the photo count so the section is checked against it; any EShowSectionError thrown
        // here comes out as an EDraftError carrying its message.
        return ParseShowSection(data, payloadSize, crc, uint32_t(photoCount)).Photos;
    } catch (const EShowSectionError& e) {
        throw EDraftError(std::string("the photos' settings are damaged: ") + e.what());
    }
}

QJsonValue Need(const QJsonObject& o, const char* key, QJsonValue::Type type)
{
    // A missing key comes back as Undefined, so it fails the type check in the same way a field of
    // the wrong kind does.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.type() != type)
        throw EDraftError(std::string("the field \"") + key + "\" is missing or of the wrong kind");
    return v;
}

int NeedInt(const QJsonObject& o, const char* key, int low, int high)
{
    const double v = Need(o, key, QJsonValue::Double).toDouble();
    // Written negated so that NaN fails. The range check runs first, so the qint64 cast only ever
    // sees values in range, and its round trip rejects fractions: 2.5 becomes 2, which differs
    // from 2.5, so it throws.
    if (!(v >= low && v <= high) || v != double(qint64(v)))
        throw EDraftError(std::string("the field \"") + key + "\" is out of range");
    return int(v);
}

} // namespace

QByteArray DraftBytes(const TAlbumDraft& draft)
{
    // Byte counts go out as doubles, JSON's only number; ReadDraft bounds them below 9e15 so they
    // stay exact.
    QJsonArray photos;
    for (const TMakerPhoto& p : draft.Photos)
        photos.append(QJsonObject{{"path", p.Path},
                                  {"bytes", double(p.Bytes)},
                                  {"kind", int(p.Facts.Kind)},
                                  {"width", p.Facts.Width},
                                  {"height", p.Facts.Height},
                                  {"srgbJpeg", p.Facts.SrgbJpeg}});
    const TMakerSettings& s = draft.Settings;
    QJsonArray effects;
    for (uint8_t id : s.Effects)
        effects.append(int(id));
    const QJsonObject settings{{"title", s.Title},
                               {"description", s.Description},
                               {"intervalMs", s.IntervalMs},
                               {"photoOrder", int(s.PhotoOrder)},
                               {"effectOrder", int(s.EffectOrder)},
                               {"effects", effects},
                               {"music", s.MusicPath},
                               {"fitToMusic", s.FitToMusic},
                               {"photoWidth", s.PhotoSize.Width},
                               {"photoHeight", s.PhotoSize.Height}};
    // The version key also marks the bytes as a draft; Changed is written in UTC with
    // milliseconds.
    const QJsonObject root{{"quillaneMakerDraft", DraftVersion},
                           {"changed", draft.Changed.toUTC().toString(Qt::ISODateWithMs)},
                           {"fileName", draft.FileName},
                           {"musicName", draft.MusicName},
                           {"settings", settings},
                           {"photos", photos},
                           {"shows", QString::fromLatin1(ShowBytes(draft).toBase64())}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

TAlbumDraft ReadDraft(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A null document means the JSON did not parse, and the parser's message goes into the error.
    if (doc.isNull())
        throw EDraftError("it is not readable (" + error.errorString().toStdString() + ")");
    if (!doc.isObject())
        throw EDraftError("it holds no album");
    const QJsonObject root = doc.object();
    if (NeedInt(root, "quillaneMakerDraft", 1, 1000) != DraftVersion)
        throw EDraftError("it was written by a later version of the maker");
    TAlbumDraft draft;
    // A malformed date gives an invalid QDateTime, not an error.
    draft.Changed = QDateTime::fromString(Need(root, "changed", QJsonValue::String).toString(), Qt::ISODateWithMs);
    draft.FileName = Need(root, "fileName", QJsonValue::String).toString();
    draft.MusicName = Need(root, "musicName", QJsonValue::String).toString();

    const QJsonObject s = Need(root, "settings", QJsonValue::Object).toObject();
    TMakerSettings& settings = draft.Settings;
    settings.Title = Need(s, "title", QJsonValue::String).toString();
    settings.Description = Need(s, "description", QJsonValue::String).toString();
    settings.IntervalMs = NeedInt(s, "intervalMs", 0, 65535);
    settings.PhotoOrder = uint8_t(NeedInt(s, "photoOrder", 0, 2));
    settings.EffectOrder = uint8_t(NeedInt(s, "effectOrder", 0, 2));
    // Cleared so only the stored ids remain. They must be strictly ascending ids from 1 to 35, so
    // [3, 3] or [5, 2] throws, and a non-number reads as 0 and throws too.
    settings.Effects.clear();
    for (const QJsonValue& v : Need(s, "effects", QJsonValue::Array).toArray()) {
        const int id = v.toInt(0);
        if (id < 1 || id > 35 || (!settings.Effects.isEmpty() && id <= settings.Effects.back()))
            throw EDraftError("the list of transitions is damaged");
        settings.Effects.append(uint8_t(id));
    }
    settings.MusicPath = Need(s, "music", QJsonValue::String).toString();
    settings.FitToMusic = Need(s, "fitToMusic", QJsonValue::Bool).toBool();
    settings.PhotoSize = {NeedInt(s, "photoWidth", 0, 1 << 16), NeedInt(s, "photoHeight", 0, 1 << 16)};

    for (const QJsonValue& v : Need(root, "photos", QJsonValue::Array).toArray()) {
        if (!v.isObject())
            throw EDraftError("a photo's entry is damaged");
        const QJsonObject p = v.toObject();
        TMakerPhoto photo;
        photo.Path = Need(p, "path", QJsonValue::String).toString();
        const double size = Need(p, "bytes", QJsonValue::Double).toDouble();
        // Below 9e15 a double holds every integer exactly (2^53 is about 9.007e15); the cast
        // truncates any fraction.
        if (!(size >= 0 && size < 9e15))
            throw EDraftError("a photo's size is out of range");
        photo.Bytes = qint64(size);
        // The kind must lie, as an integer, between TPhotoKind::Unknown and TPhotoKind::Heif.
        photo.Facts.Kind = TPhotoKind(NeedInt(p, "kind", int(TPhotoKind::Unknown), int(TPhotoKind::Heif)));
        photo.Facts.Width = NeedInt(p, "width", 0, 1 << 30);
        photo.Facts.Height = NeedInt(p, "height", 0, 1 << 30);
        photo.Facts.SrgbJpeg = Need(p, "srgbJpeg", QJsonValue::Bool).toBool();
        draft.Photos.append(photo);
    }
    const std::vector<TShowPhoto> shows = ReadShows(
        QByteArray::fromBase64(Need(root, "shows", QJsonValue::String).toString().toLatin1()), size_t(draft.Photos.size()));
    // Keeps the indexing below in bounds whatever ReadShows returns.
    if (shows.size() != size_t(draft.Photos.size()))
        throw EDraftError("the photos' settings do not match the photos");
    for (qsizetype i = 0; i < draft.Photos.size(); ++i)
        draft.Photos[i].Show = shows[size_t(i)];
    return draft;
}
