#pragma once

#include "platform/Database.h"
#include "registration/ImageCodec.h"
#include "support/TestSupport.h"

#include <QVariant>

#include <memory>

// A program folder with a fresh working database made from the template, and the clock fixed.
class ImageFixture {
public:
    ImageFixture();
    ~ImageFixture();

    QString workPath() const { return m_app.file(QStringLiteral("Work.dat")); }
    QString file(const QString &name) const { return m_app.file(name); }
    // Makes Work.dat a fresh copy of the template again.
    void freshWork();

    std::unique_ptr<platform::Database> open() const;
    void exec(const QString &sql, const QVariantList &params = {}) const;
    QVariant value(const QString &sql, const QVariantList &params = {}) const;
    QVector<QVariantList> rows(const QString &sql, const QVariantList &params = {}) const;

    // Packs Work.dat; fails the test on an error.
    registration::ImageBytes pack() const;
    // The block sum as the test computes it, and the four sums written with it.
    static quint16 sumOf(const registration::ImageBytes &image, int block);
    static void fixSums(registration::ImageBytes &image);
    static QByteArray readFile(const QString &path);

    // Puts every kind of registration in use: 100 destinations, 20 selection patterns, both trees
    // (tree 2 full), direct/hold/answer-only, messages, 30 day patterns, specific days, holidays.
    static void fillEveryKind(platform::Database &db);
    // An image frame as the device makes it: fill, zero ranges and headers (sums left to fixSums).
    static registration::ImageBytes blankImage();

private:
    testsupport::TempAppDir m_app;
};

// The tests' own view of the image layout: a line's block, and bytes of the image.
inline int lb(int line) { return 0x0600 + 176 * (line - 1); }
inline QByteArray at(const registration::ImageBytes &image, int offset, int len)
{
    return QByteArray(reinterpret_cast<const char *>(&image[offset]), len);
}
