#pragma once
// A short fingerprint of a picture's pixels, to tell that a picture is drawn exactly as before.

#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <string>

namespace trovtest {

inline std::string PictureHash(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)),
                                    image.width() * 4));
    return hash.result().toHex().left(16).toStdString();
}

}  // namespace trovtest
