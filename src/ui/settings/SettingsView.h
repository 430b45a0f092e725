#pragma once

#include "platform/UrlOpener.h"
#include "ui/widgets/OpenFailureMessage.h"

#include <QWidget>

#include <QStringList>

#include <functional>

class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace tamb {

class Callout;
class Controller;
class Footnote;
class TextBlock;
class LoginItem;
class ProgramLauncher;
class UrlOpener;

// What the settings window asks of the desktop beyond the controller.
struct SettingsPorts {
    LoginItem &loginItem;      // launch at login
    UrlOpener &opener;         // "Open": the timeouts file in the user's default application
    ProgramLauncher &launcher; // runs powerSettings
    QStringList powerSettings; // the command that shows the desktop's power settings; empty when none is known
};

// The whole content of the settings window: what tamb does, the never-sleep warning, the hold
// timeouts, the closed-lid mode, the legend of the tray icon and launch at login. It reads the
// controller live; its own state is whether launch at login is on and whether a closed-lid setup
// started here is running, both fresh whenever a new view is built.
//
// Usage:
//     auto *view = new SettingsView(controller, ports, true);
class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int windowWidth = 600;
    static constexpr int scrollingHeight = 740;
    // The scrolling form's least height, reached only on screens lower than any laptop's.
    static constexpr int leastScrollingHeight = 240;

    // allowsScrolling: true for the settings window (740 high, or less where the screen is smaller,
    // scrolling), false for the preview (the whole content at its natural height).
    SettingsView(Controller &controller, SettingsPorts ports, bool allowsScrolling, QWidget *parent = nullptr);

    bool launchAtLogin() const { return m_launchAtLogin; }
    bool installing() const { return m_installing; }

    // The parts the tests look at.
    Callout *callout() const { return m_callout; }
    QPushButton *restoreDefaultsButton() const { return m_restore; }
    QPushButton *setUpButton() const { return m_setUp; }
    QAbstractButton *lidSwitch() const { return m_lidSwitch; }
    QAbstractButton *removeButton() const { return m_remove; }
    QAbstractButton *openButton() const { return m_open; }
    Footnote *lidFootnote() const { return m_lidFootnote; }
    QAbstractButton *launchAtLoginSwitch() const { return m_launchSwitch; }
    QWidget *content() const { return m_content; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeCallout();
    QWidget *makeHoldSection();
    QWidget *makeLidSection();
    QWidget *makeGeneralSection();

    // Shows the failure of opening `target`, found at `where`, above this window.
    OpenDone failureReport(OpenTarget target, const QString &where);
    void setUp();
    void setLaunchAtLogin(bool enabled);
    void refreshCallout();
    void refreshRestore();
    void refreshLid();

    Controller &m_controller;
    SettingsPorts m_ports;
    bool m_scrolling = false;
    bool m_launchAtLogin = false;
    bool m_installing = false;
    std::function<void()> m_fit; // the full-height form's sizing to its content; none when scrolling

    QWidget *m_content = nullptr;
    Callout *m_callout = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_setUp = nullptr;
    QAbstractButton *m_lidSwitch = nullptr;
    QAbstractButton *m_remove = nullptr;
    QAbstractButton *m_open = nullptr;
    Footnote *m_lidFootnote = nullptr;
    TextBlock *m_lidExplanation = nullptr;
    QVBoxLayout *m_lidExplanationBox = nullptr;
    QVBoxLayout *m_lidControlBox = nullptr;
    QAbstractButton *m_launchSwitch = nullptr;
};

} // namespace tamb
