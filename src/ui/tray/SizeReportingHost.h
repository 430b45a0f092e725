#pragma once

#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

namespace tamb {

// Holds the panel's content and says when the content's fitting size changed, once, after the
// layout pass that changed it: however many layout requests a rebuild posts, one check runs per
// turn of the event loop, and it calls back only on a real change.
//
// Usage:
//     host->setOnFittingSizeChange([this] { fitPanel(); });
//     host->setContent(new PanelView(...));
class SizeReportingHost : public QWidget {
    Q_OBJECT

public:
    explicit SizeReportingHost(QWidget *parent = nullptr);
    ~SizeReportingHost() override;

    // Replaces the content (none: empty); the old content is deleted once the current event ends.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // The content's own size: its size hint within its minimum and maximum, zero without content.
    QSize fittingSize() const;

    void setOnFittingSizeChange(std::function<void()> action) { m_onFittingSizeChange = std::move(action); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleCheck();
    void reportIfChanged();

    QPointer<QWidget> m_content;
    QList<QPointer<QWidget>> m_retired; // replaced, waiting for their deletion
    std::function<void()> m_onFittingSizeChange;
    QSize m_lastSize{0, 0};
    bool m_checkPending = false;
};

} // namespace tamb
