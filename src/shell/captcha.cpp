/*
 * Paints a text as separately turned and coloured characters and draws random lines over them.
 * DrawCaptcha() prepares the picture, calls DrawGlyph() for each character and adds the lines
 * last, so that they cross the glyphs.
 */
#include "shell/captcha.h"

#include "platform/seams.h"

#include <QFont>
#include <QPainter>

namespace captcha {

namespace {
int captchaRandom(int bound) { return int(platform::RandomBelow(quint64(bound))); }
}

void DrawGlyph(QImage& picture, QChar character, int angleTenths, int x) {
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif, QFont::PreferOutline);
    font.setPixelSize(30);
    font.setWeight(QFont::Black);
    font.setStretch(70);
    p.setFont(font);
    // Each channel stays below 180, which keeps the glyph distinguishable from a white background.
    p.setPen(QColor(captchaRandom(180), captchaRandom(180), captchaRandom(180)));
    const int y = picture.height() / 3;
    p.translate(x, y);
    // Escapement turns counter-clockwise; Qt turns clockwise.
    p.rotate(-angleTenths / 10.0);
    p.drawText(QPointF(0, QFontMetrics(font).ascent()), QString(character));
}

QImage DrawCaptcha(const QString& text, const QImage& background) {
    QImage picture = background.isNull() ? QImage(kWidth, kHeight, QImage::Format_ARGB32)
                                         : background.convertToFormat(QImage::Format_ARGB32);
    if (background.isNull()) picture.fill(Qt::white);
    // Characters start at x = 10, 35, 60 and so on, each turned by 0.1 to 60 degrees.
    for (int i = 1; i <= text.size(); ++i) DrawGlyph(picture, text.at(i - 1), 1 + captchaRandom(600), GlyphX(i));
    // This painter is opened only after the glyphs, since DrawGlyph() opens its own and a picture
    // takes one active painter at a time.
    QPainter p(&picture);
    for (int i = 0; i < kNoiseLines; ++i) {
        // For c = 66051 (0x010203) this gives red 3, green 2, blue 1. Below 100000 the blue part
        // is at most 1.
        const int c = captchaRandom(100000);
        // The colour value as the platform reads it: red in the low byte.
        p.setPen(QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
        p.drawLine(captchaRandom(picture.width()), captchaRandom(picture.height()), captchaRandom(picture.width()),
                   captchaRandom(picture.height()));
    }
    return picture;
}

} // namespace captcha
