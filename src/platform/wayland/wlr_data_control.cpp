/*
 * Reads and owns the clipboard and the primary selection through Wayland's data-control protocol.
 * The compositor's events reach the static callbacks, which keep the offers, their formats and the
 * current offer of both selections up to date. Reading hands the write end of a pipe to the owner
 * and collects the bytes on the event loop until the pipe ends or time runs out. Offering keeps
 * our content in m_sources, where a request finds it and passes it to a writer that lives on its
 * own. A change of the primary selection also starts a read that caches its text.
 */
#include "platform/wayland/wlr_data_control.h"

#include "platform/wayland/wayland_connection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

Q_LOGGING_CATEGORY(lcDataControl, "tandry.wayland.clipboard")

// Text formats, best first.
const QStringList kTextFormats = {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
                                  QStringLiteral("text/plain"), QStringLiteral("STRING"), QStringLiteral("TEXT")};

// Formats that describe a selection instead of carrying it (XWayland passes X11's along).
bool isBookkeepingFormat(const QString& format) {
    static const QStringList kSkipped = {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
                                         QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS")};
    return kSkipped.contains(format);
}

// Reads a pipe to its end from the event loop.
class PipeReader final : public QObject {
public:
    explicit PipeReader(int fd) : m_fd(fd), m_notifier(fd, QSocketNotifier::Read) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, &PipeReader::_onReadable);
    }
    ~PipeReader() override { ::close(m_fd); }
    QByteArray data;
    // Set once the pipe reached its end (ok) or failed.
    std::optional<bool> result;

private:
    void _onReadable() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, n);
                continue;
            }
            // Nothing more for now: the notifier calls again when bytes arrive, and data keeps
            // what came so far.
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            // A pipe at its end stays readable, so an enabled notifier would fire again and again.
            // Zero bytes means all writers have closed their ends and the data is complete; a
            // negative count is an error and makes result false.
            m_notifier.setEnabled(false);
            result = n == 0;
            return;
        }
    }
    int m_fd;
    QSocketNotifier m_notifier;
};

// Writes our content into a reader's pipe from the event loop, and closes it.
class PipeWriter final : public QObject {
public:
    // The pipe comes from the program that asked and may be a blocking one; non-blocking mode
    // keeps a slow reader from stalling the event loop.
    PipeWriter(int fd, QByteArray data) : m_fd(fd), m_data(std::move(data)), m_notifier(fd, QSocketNotifier::Write) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, &PipeWriter::_onWritable);
        // A reader that never reads must not keep the pipe open forever.
        QTimer::singleShot(std::chrono::seconds(30), this, [this] { deleteLater(); });
    }
    ~PipeWriter() override { ::close(m_fd); }

private:
    void _onWritable() {
        // m_written carries the progress from one activation to the next. If a pipe takes 65536 of
        // 100000 bytes, the next write gets EAGAIN, and the following activation goes on at offset
        // 65536. With empty content the loop is skipped and the pipe just closes.
        while (m_written < m_data.size()) {
            const ssize_t n = ::write(m_fd, m_data.constData() + m_written, std::size_t(m_data.size() - m_written));
            if (n > 0) {
                m_written += n;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            break; // the reader went away
        }
        // Deletion waits for the event loop, and the notifier must not call in again before that.
        m_notifier.setEnabled(false);
        deleteLater();
    }
    int m_fd;
    QByteArray m_data;
    qsizetype m_written = 0;
    QSocketNotifier m_notifier;
};

} // namespace

// The C callbacks libwayland calls, with the WlrDataControl object as their data pointer. The
// order of the entries in the listener tables is the protocol's order of events, so it must not be
// changed.
struct WlrDataControlHandlers {
    static void offerFormat(void* data, zwlr_data_control_offer_v1* offer, const char* mimeType) {
        auto* self = static_cast<WlrDataControl*>(data);
        const auto it = self->m_offers.find(offer);
        if (it != self->m_offers.end())
            it->second.append(QString::fromUtf8(mimeType));
    }
    static constexpr zwlr_data_control_offer_v1_listener kOfferListener = {&offerFormat};

    static void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        auto* self = static_cast<WlrDataControl*>(data);
        // A new offer is announced first, then its formats, and only then the selection event that
        // refers to it. The entry and the listener must therefore exist before this callback
        // returns, or the formats would be missed.
        self->m_offers.emplace(offer, QStringList());
        zwlr_data_control_offer_v1_add_listener(offer, &kOfferListener, self);
    }
    // An offer no selection refers to any more is destroyed.
    static void release(WlrDataControl* self, zwlr_data_control_offer_v1* offer) {
        if (!offer || offer == self->m_clipboardOffer || offer == self->m_primaryOffer)
            return;
        self->m_offers.erase(offer);
        zwlr_data_control_offer_v1_destroy(offer);
    }
    static void selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        auto* self = static_cast<WlrDataControl*>(data);
        zwlr_data_control_offer_v1* previous = self->m_clipboardOffer;
        // Stored before release() looks at it: the previous offer would otherwise still count as
        // current and never be destroyed. A null offer means that the selection is now empty.
        self->m_clipboardOffer = offer;
        release(self, previous);
        ++self->m_clipboardChanges;
    }
    static void primarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        auto* self = static_cast<WlrDataControl*>(data);
        zwlr_data_control_offer_v1* previous = self->m_primaryOffer;
        self->m_primaryOffer = offer;
        release(self, previous);
        ++self->m_primaryChanges;
        // Asked now and not when the text has arrived, since another window may be active by then.
        // An empty selection belongs to no window.
        self->m_primaryWindow = (offer && self->m_activeWindow) ? self->m_activeWindow() : std::nullopt;
        self->_refreshPrimaryText();
    }
    static void finished(void* data, zwlr_data_control_device_v1*) {
        qCWarning(lcDataControl) << "the compositor withdrew clipboard access";
        Q_UNUSED(data);
    }
    static constexpr zwlr_data_control_device_v1_listener kDeviceListener = {&dataOffer, &selection, &finished,
                                                                             &primarySelection};

    static void send(void* data, zwlr_data_control_source_v1* source, const char* mimeType, int32_t fd) {
        auto* self = static_cast<WlrDataControl*>(data);
        const auto it = self->m_sources.find(source);
        QByteArray content;
        if (it != self->m_sources.end()) {
            const QString format = QString::fromUtf8(mimeType);
            // A format we do not hold leaves the content empty. The writer is created all the
            // same, because it closes the pipe and so lets the reader see its end.
            for (const auto& [name, bytes] : it->second) {
                if (name == format) {
                    content = bytes;
                    break;
                }
            }
        }
        new PipeWriter(fd, std::move(content)); // deletes itself when done
    }
    static void cancelled(void* data, zwlr_data_control_source_v1* source) {
        auto* self = static_cast<WlrDataControl*>(data);
        // The source has been replaced as the selection. Until this event the content has to stay,
        // as any number of programs may ask for it.
        self->m_sources.erase(source);
        zwlr_data_control_source_v1_destroy(source);
    }
    static constexpr zwlr_data_control_source_v1_listener kSourceListener = {&send, &cancelled};
};

std::unique_ptr<WlrDataControl> WlrDataControl::create(WaylandConnection& connection) {
    if (!connection.dataControlManager() || !connection.seat())
        return nullptr;
    // A reader that closes its end early must not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(connection.dataControlManager(), connection.seat());
    std::unique_ptr<WlrDataControl> control(new WlrDataControl(connection, device));
    zwlr_data_control_device_v1_add_listener(device, &WlrDataControlHandlers::kDeviceListener, control.get());
    // Brings the present selection in, so that formats() can answer as soon as create() returns.
    connection.roundtrip();
    return control;
}

// The connection is held by reference and must outlive this object, whose destructor still uses
// it.
WlrDataControl::WlrDataControl(WaylandConnection& connection, zwlr_data_control_device_v1* device)
    : m_connection(connection), m_device(device) {}

WlrDataControl::~WlrDataControl() {
    if (!m_connection.isAlive())
        return;
    for (auto& [offer, formats] : m_offers)
        zwlr_data_control_offer_v1_destroy(offer);
    for (auto& [source, formats] : m_sources)
        zwlr_data_control_source_v1_destroy(source);
    zwlr_data_control_device_v1_destroy(m_device);
    m_connection.flush();
}

QStringList WlrDataControl::formats(Selection selection) const {
    zwlr_data_control_offer_v1* offer = selection == Selection::clipboard ? m_clipboardOffer : m_primaryOffer;
    // An empty selection has a null offer, which is not in the map and so yields an empty list.
    const auto it = m_offers.find(offer);
    return it == m_offers.end() ? QStringList() : it->second;
}

QCoro::Task<std::optional<QByteArray>> WlrDataControl::read(Selection selection, QString format) {
    zwlr_data_control_offer_v1* offer = selection == Selection::clipboard ? m_clipboardOffer : m_primaryOffer;
    if (!offer || !formats(selection).contains(format) || !m_connection.isAlive())
        co_return std::nullopt;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        co_return std::nullopt;
    zwlr_data_control_offer_v1_receive(offer, format.toUtf8().constData(), fds[1]);
    // The owner can only start writing once the request has gone out. Our copy of the write end
    // must then be closed: the pipe reports its end only when no writer is left, so keeping it
    // would turn each complete read into a time-out.
    m_connection.flush();
    ::close(fds[1]);
    // The owner writes while the event loop runs; a short poll keeps this
    // free of signal plumbing and ends at the time-out whatever the owner does.
    const auto reader = std::make_unique<PipeReader>(fds[0]);
    const QDeadlineTimer deadline(m_readTimeout);
    while (!reader->result && !deadline.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    // Bytes that came in before a time-out or an error are dropped, so a caller gets the whole
    // content or none.
    if (reader->result && *reader->result)
        co_return std::move(reader->data);
    qCInfo(lcDataControl).noquote() << "the clipboard's owner did not deliver" << format;
    co_return std::nullopt;
}

QCoro::Task<QString> WlrDataControl::readText(Selection selection) {
    const QStringList offered = formats(selection);
    // A format that is offered but not delivered leads on to the next one. The time-out applies to
    // each read, so with the default 1000 ms an owner that offers all five and answers none costs
    // about five seconds.
    for (const QString& format : kTextFormats) {
        if (!offered.contains(format))
            continue;
        const std::optional<QByteArray> bytes = co_await read(selection, format);
        if (bytes)
            co_return QString::fromUtf8(*bytes);
    }
    co_return QString();
}

void WlrDataControl::offer(Selection selection, std::vector<std::pair<QString, QByteArray>> formats) {
    if (!m_connection.isAlive())
        return;
    zwlr_data_control_source_v1* source =
        zwlr_data_control_manager_v1_create_data_source(m_connection.dataControlManager());
    zwlr_data_control_source_v1_add_listener(source, &WlrDataControlHandlers::kSourceListener, this);
    for (const auto& [format, bytes] : formats) {
        if (!isBookkeepingFormat(format))
            zwlr_data_control_source_v1_offer(source, format.toUtf8().constData());
    }
    // Moved only after the loop above has announced the formats. Skipped bookkeeping formats stay
    // in the stored list, but are not announced to anyone.
    m_sources.emplace(source, std::move(formats));
    if (selection == Selection::clipboard)
        zwlr_data_control_device_v1_set_selection(m_device, source);
    else
        zwlr_data_control_device_v1_set_primary_selection(m_device, source);
    m_connection.flush();
}

QCoro::Task<> WlrDataControl::_refreshPrimaryText() {
    QPointer self(this);
    // Remembers which change this read belongs to. If change 5 starts a read and change 6 comes in
    // before it ends, 5 no longer equals 6 and the older text is dropped. Until a read ends,
    // primaryText() still returns the earlier text.
    const std::uint32_t change = m_primaryChanges;
    const QString text = co_await readText(Selection::primary);
    // A later change has its own read under way.
    if (self && change == m_primaryChanges)
        m_primaryText = text;
}
