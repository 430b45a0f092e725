#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace tamb {

// What the panel shows: the agent list or one agent's detail page, and whether the keep-awake
// drawer is open. Shared by the status item, the panel's views and the snapshot tooling; the views
// re-render on the change signals, which fire only when a value really changes.
//
// Usage:
//     PanelNavigation navigation;
//     connect(&navigation, &PanelNavigation::selectedChanged, view, &View::rebuild);
//     navigation.setSelected(row.id);             // opens the detail page
//     navigation.setOpenSettings([this] { ... });  // the status item installs this once
//     navigation.openSettings();
class PanelNavigation : public QObject {
    Q_OBJECT

public:
    explicit PanelNavigation(QObject *parent = nullptr);

    // The id of the agent whose detail page is shown; none shows the agent list.
    const std::optional<std::string> &selected() const { return m_selected; }
    void setSelected(std::optional<std::string> id);

    bool keepAwakeOpen() const { return m_keepAwakeOpen; }
    void setKeepAwakeOpen(bool open);

    // Opens the settings window through whatever action the owner installed (nothing by default).
    void openSettings() const;
    void setOpenSettings(std::function<void()> action);

    // Back to the list with the drawer closed, as every closing of the panel leaves it.
    void reset();

Q_SIGNALS:
    void selectedChanged();
    void keepAwakeOpenChanged();

private:
    std::optional<std::string> m_selected;
    bool m_keepAwakeOpen = false;
    std::function<void()> m_openSettings;
};

} // namespace tamb
