#include "ui/look/RendersStatically.h"

#include <QVariant>
#include <QWidget>

namespace tamb {

namespace {
constexpr const char *property = "tambRendersStatically";
}

void setRendersStatically(QWidget *root, bool on)
{
    root->setProperty(property, on);
}

bool rendersStatically(const QWidget *widget)
{
    // An environment value: the nearest ancestor that says anything decides.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(property);
        if (value.isValid())
            return value.toBool();
    }
    return false;
}

} // namespace tamb
