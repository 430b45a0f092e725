#pragma once

class QAbstractScrollArea;

namespace tamb {

// The panel's scroll bar: a thin rounded handle laid over the right edge of the content, without
// arrow buttons or a groove, so the rows keep their full width. Drawn by tamb for the dark panel
// rather than by the desktop's style, and with nothing kept in the pixmap cache.
//
// Usage:
//     useOverlayScrollBar(scrollArea);   // before the area is shown
void useOverlayScrollBar(QAbstractScrollArea *area);

} // namespace tamb
