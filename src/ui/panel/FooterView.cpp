#include "ui/panel/FooterView.h"

#include "app/Controller.h"
#include "app/Updater.h"
#include "platform/UrlOpener.h"
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/widgets/FooterButton.h"
#include "ui/widgets/HoverButton.h"
#include "ui/widgets/OpenFailureMessage.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QUrl>

namespace tamb {

namespace {

constexpr int itemSpacing = 2;
constexpr double ellipsisSize = 12;
constexpr QSize menuLabelSize(26, 22);

// The menu's label: the ellipsis alone, in the secondary level, centred in a frame whose whole
// rectangle takes clicks.
class MenuLabel : public HoverButton {
public:
    MenuLabel()
    {
        setFixedSize(menuLabelSize);
        setAccessibleName(QStringLiteral("More"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(painter, QRectF(rect()), QStringLiteral("ellipsis"), ellipsisSize, QFont::DemiBold,
                      Theme::secondary());
    }
};

// The menu drops from the dark panel, so it is dark too, whatever the desktop's theme.
QString darkMenuStyle()
{
    auto css = [](const QColor &colour) { return colour.name(QColor::HexArgb); };
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px 0; }"
                          "QMenu::item { padding: 4px 18px; background: transparent; }"
                          "QMenu::item:selected { background: %4; }"
                          "QMenu::item:disabled { color: %5; }"
                          "QMenu::separator { height: 1px; background: %3; margin: 4px 0; }")
        .arg(css(Theme::panelBackground()), css(Theme::primary()), css(Theme::hairline()), css(Theme::washHover()),
             css(Theme::tertiary()));
}

} // namespace

FooterView::FooterView(Controller &controller, PanelNavigation &navigation, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_navigation(navigation)
{
    m_keepAwake = new FooterButton(QStringLiteral("eye"), QStringLiteral("Keep awake\u2026"));
    m_settings = new FooterButton(QStringLiteral("gearshape"));
    m_settings->setToolTip(QStringLiteral("Settings, and how tamb works"));
    m_settings->setAccessibleName(QStringLiteral("Settings"));
    m_menuButton = new MenuLabel;

    m_menu = new QMenu(this);
    m_menu->setStyleSheet(darkMenuStyle());
    m_menu->setFont(Theme::font(13));
    // Linux builds have no update framework to offer a check for updates.
    constexpr bool hasUpdateController = false;
    for (const FooterMenuItem &item : footerMenuItems(hasUpdateController, Updater::versionDescription())) {
        if (item.kind == FooterMenuItem::Kind::separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(QString::fromStdString(item.title));
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this, [this, kind = item.kind] { perform(kind); });
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(itemSpacing);
    layout->addWidget(m_keepAwake, 0, Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(m_settings, 0, Qt::AlignVCenter);
    layout->addWidget(m_menuButton, 0, Qt::AlignVCenter);

    connect(m_keepAwake, &QAbstractButton::clicked, this,
            [this] { m_navigation.setKeepAwakeOpen(!m_navigation.keepAwakeOpen()); });
    connect(m_settings, &QAbstractButton::clicked, this, [this] { m_navigation.openSettings(); });
    connect(m_menuButton, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height()))); });

    connect(&navigation, &PanelNavigation::keepAwakeOpenChanged, this, &FooterView::refresh);
    // A hold starts or ends with a store change; one that runs out changes the decision.
    connect(&controller, &Controller::storeChanged, this, &FooterView::refresh);
    connect(&controller, &Controller::decisionChanged, this, &FooterView::refresh);
    refresh();
}

void FooterView::refresh()
{
    m_keepAwake->setVisible(!m_controller.manualHold());
    m_keepAwake->setActive(m_navigation.keepAwakeOpen());
}

void FooterView::perform(FooterMenuItem::Kind kind)
{
    switch (kind) {
    case FooterMenuItem::Kind::openEventLog: {
        // Without an application to open it, the user can still find the log: its path, selectable.
        const QString path = QString::fromStdString(eventLogPath(m_controller.debugDirectory()));
        if (!m_opener) {
            showOpenFailure(OpenTarget::eventLog, path);
            break;
        }
        // The panel may be closed by the time the opener has failed; the message needs none of it.
        m_opener->open(QUrl::fromLocalFile(path), QCoreApplication::instance(), [path](OpenOutcome outcome) {
            if (outcome == OpenOutcome::failed)
                showOpenFailure(OpenTarget::eventLog, path);
        });
        break;
    }
    case FooterMenuItem::Kind::copyState: {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(m_controller.stateDescription()));
        break;
    }
    case FooterMenuItem::Kind::quit: QCoreApplication::quit(); break;
    case FooterMenuItem::Kind::checkForUpdates: // never offered: no update framework on Linux
    case FooterMenuItem::Kind::version:
    case FooterMenuItem::Kind::separator: break;
    }
}

} // namespace tamb
