// The vector icons: every icon draws something of its own, in the colour it is
// given, and the QIcon form carries the same drawing.

#include "ui/widgets/app_icons.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The list is kept by hand, and the first two tests cover only the icons named here. An icon
// listed twice would fail the pairwise comparison, because both entries paint the same picture.
const AppIcon kIcons[] = {
    AppIcon::search,      AppIcon::openInFull, AppIcon::link,         AppIcon::pin,          AppIcon::sparkle,
    AppIcon::bolt,        AppIcon::error,      AppIcon::warning,      AppIcon::chevronRight, AppIcon::pinOutline,
    AppIcon::chevronDown, AppIcon::settings,   AppIcon::moreVertical, AppIcon::unfoldMore,   AppIcon::unfoldLess,
    AppIcon::copy,        AppIcon::arrowBack,  AppIcon::timer,        AppIcon::lock,         AppIcon::history,
    AppIcon::listBullets, AppIcon::close,      AppIcon::trash,        AppIcon::edit,         AppIcon::plus,
    AppIcon::tune,        AppIcon::keyboard,   AppIcon::chart,        AppIcon::document,     AppIcon::paperclip,
    AppIcon::fileImport,  AppIcon::refresh,    AppIcon::eye,          AppIcon::eyeOff,       AppIcon::save,
    AppIcon::info,        AppIcon::check,      AppIcon::cloudOff,     AppIcon::signal,       AppIcon::book,
    AppIcon::globe,       AppIcon::rocket,     AppIcon::dropDown,     AppIcon::lightbulb,    AppIcon::move};

// Uses the format to which the QIcon test converts its pixmaps, so the two results can be compared
// directly.
QImage drawn(AppIcon icon, const QColor& color, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this fill, leftovers would count as ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintAppIcon(painter, icon, QRectF(0, 0, size, size), color);
    painter.end();
    return image;
}

} // namespace

TEST(AppIcons, EveryIconInksItsBoxInTheGivenColourOnly) {
    const QColor color(200, 40, 90);
    for (AppIcon icon : kIcons) {
        SCOPED_TRACE(int(icon));
        const QImage image = drawn(icon, color, 48);
        int inked = 0;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Half-clear edge pixels count as ink but skip the colour check, since undoing
                // premultiplied alpha loses precision there.
                if (pixel.alpha() == 0)
                    continue;
                ++inked;
                if (pixel.alpha() == 255) {
                    ++opaque;
                    // Blending may round a channel by one.
                    EXPECT_NEAR(pixel.red(), color.red(), 2) << "at " << x << "," << y;
                    EXPECT_NEAR(pixel.green(), color.green(), 2) << "at " << x << "," << y;
                    EXPECT_NEAR(pixel.blue(), color.blue(), 2) << "at " << x << "," << y;
                }
            }
        }
        // At 48 by 48 there are 2304 pixels: an empty drawing fails the first limit, and one that
        // touches 1152 or more fails the second.
        EXPECT_GT(opaque, 40);
        EXPECT_LT(inked, image.width() * image.height() / 2);
    }
}

TEST(AppIcons, NoTwoIconsDrawTheSameShape) {
    std::vector<QImage> images;
    for (AppIcon icon : kIcons)
        images.push_back(drawn(icon, Qt::black, 24));
    // Starting b at a + 1 compares each pair once and no image with itself. The images keep the
    // order of kIcons, so the same index names the icon in the message.
    for (size_t a = 0; a < images.size(); ++a)
        for (size_t b = a + 1; b < images.size(); ++b)
            EXPECT_NE(images[a], images[b]) << int(kIcons[a]) << " and " << int(kIcons[b]);
}

TEST(AppIcons, TheQIconCarriesThePaintedIconAtItsSize) {
    const QColor color(20, 120, 200);
    for (const AppIcon icon : {AppIcon::search, AppIcon::tune, AppIcon::trash, AppIcon::lock, AppIcon::dropDown}) {
        SCOPED_TRACE(int(icon));
        for (const int size : {12, 18, 22}) {
            const QPixmap pixmap = appIcon(icon, color, size).pixmap(size, size);
            // QIcon may return a smaller pixmap than requested, so a wrong size is reported before
            // any pixels are compared.
            ASSERT_EQ(pixmap.size(), QSize(size, size));
            // QImage counts images of different formats as unequal, hence the conversion.
            EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn(icon, color, size));
        }
    }
}
