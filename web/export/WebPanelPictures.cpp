/*
 * Builds, once, a JSON object of the control panel's JPEGs from the Qt resource folder
 * :/web-panel. Each key is a file's complete base name, and each value is a data: URI of that
 * file's base64 bytes. The string lives in a static initialised by a lambda. If the lambda throws,
 * the static stays unset and a later call tries again.
 */
#include "WebPanelPictures.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "WebPageWriter.h"

const std::string& WebPanelPicturesJson()
{
    static const std::string json = [] {
        // The resource holds assets/*.jpg as they are (web/export/CMakeLists.txt).
        std::string out = "{";
        // Only *.jpg files are taken, in the iterator's order, which an object's keys do not
        // depend on.
        QDirIterator pictures(QStringLiteral(":/web-panel"), {QStringLiteral("*.jpg")}, QDir::Files);
        while (pictures.hasNext()) {
            const QString path = pictures.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("the panel picture " + path.toStdString() + " built into this program "
                                         "cannot be read");
            const QByteArray bytes = file.readAll();
            // The names are the asset files' own: letters and dashes, nothing to escape.
            out += (out.size() > 1 ? ",\"" : "\"") + QFileInfo(path).completeBaseName().toStdString() +
                   "\":\"data:image/jpeg;base64," +
                   Base64(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())) + "\"";
        }
        // A size of 1 means only "{" was written, so no picture was found.
        if (out.size() == 1)
            throw std::runtime_error("this program was built without the panel's pictures");
        return out + "}";
    }();
    return json;
}
