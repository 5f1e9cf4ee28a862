#pragma once

#include "platform/system_clipboard.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class WaylandConnection;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

// The clipboard and the primary selection through wlroots' data-control
// protocol: read and written without any window of ours having the focus.
// Reading goes through a pipe the owner writes into; what we offer is written
// to the pipe of whoever asks, without blocking.
class WlrDataControl final : public QObject {
    Q_OBJECT
public:
    enum class Selection { clipboard, primary };

    // None when the compositor lacks the protocol.
    static std::unique_ptr<WlrDataControl> create(WaylandConnection& connection);
    ~WlrDataControl() override;

    // The formats (MIME types) on offer now; empty when the selection is empty.
    QStringList formats(Selection selection) const;
    // The content in one format; none when nothing is offered in it, the owner
    // does not answer within the time-out, or the pipe fails.
    QCoro::Task<std::optional<QByteArray>> read(Selection selection, QString format);
    // The plain text on offer (UTF-8 preferred); "" when there is none.
    QCoro::Task<QString> readText(Selection selection);
    // Becomes the owner of the selection with these formats.
    void offer(Selection selection, std::vector<std::pair<QString, QByteArray>> formats);

    // Counts the changes of the clipboard since the start.
    std::uint32_t clipboardChanges() const { return m_clipboardChanges; }
    // The primary selection's text as last read (it is read at every change)
    // and the window that was active when it changed.
    const QString& primaryText() const { return m_primaryText; }
    std::optional<std::uint64_t> primaryWindow() const { return m_primaryWindow; }
    // Tells which window is active, for primaryWindow().
    void setActiveWindowSource(std::function<std::optional<std::uint64_t>()> source) {
        m_activeWindow = std::move(source);
    }

    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

private:
    explicit WlrDataControl(WaylandConnection& connection, zwlr_data_control_device_v1* device);
    friend struct WlrDataControlHandlers;
    QCoro::Task<> _refreshPrimaryText();

    WaylandConnection& m_connection;
    zwlr_data_control_device_v1* m_device;
    // Every offer announced and not yet destroyed, with its formats.
    std::map<zwlr_data_control_offer_v1*, QStringList> m_offers;
    zwlr_data_control_offer_v1* m_clipboardOffer = nullptr;
    zwlr_data_control_offer_v1* m_primaryOffer = nullptr;
    // Our own sources and what they offer.
    std::map<zwlr_data_control_source_v1*, std::vector<std::pair<QString, QByteArray>>> m_sources;
    std::uint32_t m_clipboardChanges = 0;
    std::uint32_t m_primaryChanges = 0;
    QString m_primaryText;
    std::optional<std::uint64_t> m_primaryWindow;
    std::function<std::optional<std::uint64_t>()> m_activeWindow;
    std::chrono::milliseconds m_readTimeout{1000};
};
