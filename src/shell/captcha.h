#pragma once
// The captcha picture: the digits drawn at random angles and colours over a
// blank background, crossed by 16 random lines. Every random choice comes
// from the randomness seam.
#include <QImage>
#include <QString>

namespace captcha {

constexpr int kWidth = 152;
constexpr int kHeight = 89;
constexpr int kNoiseLines = 16;

// x position of character i (1-based): 25 × i − 15.
inline int GlyphX(int i) { return 25 * i - 15; }

// Draws one glyph (letrasAnguladas): a heavy sans-serif face 30 pixels high,
// turned by `angleTenths` tenths of a degree, at `x` and one third of the
// picture's height, in a random dark colour.
void DrawGlyph(QImage& picture, QChar character, int angleTenths, int x);

// The whole captcha for `text` on a copy of `background` (a blank picture of
// kWidth × kHeight when null).
QImage DrawCaptcha(const QString& text, const QImage& background = QImage());

} // namespace captcha
