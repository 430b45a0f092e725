#pragma once

class QWidget;

// The snapshot renderer's flag: set on the root of a view tree, it makes every spinner below draw
// a still arc and every animation jump to its end, so images come out the same every time.
//
// Usage:
//     setRendersStatically(panel, true);   // on the snapshot's root, before rendering
//     if (rendersStatically(this)) ...     // in a view: true when it or an ancestor has the flag
namespace tamb {

void setRendersStatically(QWidget *root, bool on);
bool rendersStatically(const QWidget *widget);

} // namespace tamb
