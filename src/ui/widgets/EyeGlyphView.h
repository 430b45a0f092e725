#pragma once

#include "ui/look/EyeGlyph.h"

#include <QWidget>

namespace tamb {

// The eye at whatever size its frame gives, fitted and centred (it keeps the 20 : 16 aspect). The
// caller chooses the frame (usually a width) and the foreground; the pupil of the attention mood
// is amber whatever the foreground.
//
// Usage:
//     auto *eye = new EyeGlyphView(EyeGlyph::Mood::awake, 1.5, parent);
//     eye->setFixedSize(30, 24);
//     eye->setForeground(Theme::primary());
//     connect(&controller, &Controller::decisionChanged, eye, [&] { eye->setMood(mood(controller)); });
class EyeGlyphView : public QWidget {
    Q_OBJECT

public:
    explicit EyeGlyphView(EyeGlyph::Mood mood = EyeGlyph::Mood::resting, double lineWidth = 1.5,
                          QWidget *parent = nullptr);

    EyeGlyph::Mood mood() const { return m_mood; }
    void setMood(EyeGlyph::Mood mood);
    // The stroke width in box units, scaled together with the eye.
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double lineWidth);
    QColor foreground() const { return m_foreground; }
    void setForeground(const QColor &colour);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EyeGlyph::Mood m_mood;
    double m_lineWidth;
    QColor m_foreground;
};

} // namespace tamb
