/*
 * Holds the panel's navigation state. Each setter compares first and emits its change signal only
 * on a real change, and reset goes through those setters.
 */
#include "ui/panel/PanelNavigation.h"

#include <utility>

namespace tamb {

PanelNavigation::PanelNavigation(QObject *parent) : QObject(parent) {}

void PanelNavigation::setSelected(std::optional<std::string> id)
{
    if (id == m_selected)
        return;
    m_selected = std::move(id);
    Q_EMIT selectedChanged();
}

void PanelNavigation::setKeepAwakeOpen(bool open)
{
    if (open == m_keepAwakeOpen)
        return;
    m_keepAwakeOpen = open;
    Q_EMIT keepAwakeOpenChanged();
}

void PanelNavigation::openSettings() const
{
    // With no action installed, opening settings does nothing.
    if (m_openSettings)
        m_openSettings();
}

void PanelNavigation::setOpenSettings(std::function<void()> action)
{
    m_openSettings = std::move(action);
}

void PanelNavigation::reset()
{
    setSelected(std::nullopt);
    setKeepAwakeOpen(false);
}

} // namespace tamb
