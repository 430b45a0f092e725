#pragma once

#include "core/AgentRow.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tamb {

class AgentDetailPage;
class AgentList;
class Controller;
class FocusRing;
class FooterView;
class HeaderView;
class LidRow;
class PanelNavigation;
class UrlOpener;

// The floating panel's content, 340 px wide and as tall as it needs: the header, the agent list
// or one agent's page, the keep-awake and closed-lid controls, and the footer, between hairlines.
// Every opening builds a new one. It follows the controller's and the navigation's change signals
// and rebuilds only the section that changed; while it is shown, one 15 s timer advances its time
// texts (and notices a manual hold that ran out, which sends no signal of its own).
class PanelView : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 340;
    static constexpr int timelineMs = 15000;

    PanelView(Controller &controller, PanelNavigation &navigation, bool allowsScrolling, QWidget *parent = nullptr);

    // The row whose page is shown: the selected id among all rows (the manual hold's included).
    std::optional<AgentRow> selectedRow() const;

    HeaderView *header() const { return m_header; }
    // Exactly one of the two is shown.
    AgentList *list() const { return m_list; }
    AgentDetailPage *detailPage() const { return m_detail; }
    // The keep-awake section's current occupant: the active-hold strip, the drawer, or none.
    QWidget *keepAwakeWidget() const { return m_keepAwake; }
    LidRow *lidRow() const { return m_lidRow; }
    FooterView *footer() const { return m_footer; }
    // What opens the event log and the companion's settings.
    void setOpener(UrlOpener &opener);
    const QTimer &timeline() const { return m_timeline; }
    const FocusRing &focusRing() const { return *m_focusRing; }
    // The controls Tab reaches, in the order it reaches them: top to bottom, and left to right
    // within a line, as they show now.
    QList<QWidget *> focusOrder() const;

    // One step of the timeline: every time text and the manual hold's presence, as of now.
    void tick();

    // Lays every section out for its current content and takes the height that needs. Runs by
    // itself whenever something inside changes its size, before the event that changed it ends.
    void fitToContent();

    QSize sizeHint() const override;

Q_SIGNALS:
    // The content's height changed; a window around it follows.
    void heightChanged(int height);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class KeepAwake { none, drawer, strip };

    void navigate(std::optional<std::string> id);
    void refreshMiddle();
    void refreshControls();
    void listFollowsPointer();
    // A section's widget that goes while the keyboard is in it hands the focus on to the one that
    // comes (its first control, else `fallback`), so Tab and Return go on from where they were.
    bool releaseFocusFrom(QWidget *leaving);
    void focusFirstIn(QWidget *arriving, QWidget *fallback);

    Controller &m_controller;
    PanelNavigation &m_navigation;
    bool m_allowsScrolling;
    QTimer m_timeline;
    bool m_shownBefore = false;
    bool m_fitting = false;

    HeaderView *m_header = nullptr;
    QVBoxLayout *m_middle = nullptr;
    AgentList *m_list = nullptr;
    AgentDetailPage *m_detail = nullptr;
    QVBoxLayout *m_controls = nullptr;
    KeepAwake m_keepAwakeKind = KeepAwake::none;
    QWidget *m_keepAwake = nullptr;
    LidRow *m_lidRow = nullptr;
    FooterView *m_footer = nullptr;
    UrlOpener *m_opener = nullptr;
    FocusRing *m_focusRing = nullptr;
};

} // namespace tamb
