/*
 * Runs the HTTP service on Boost.Beast. A few single-threaded io_context loops own the sockets,
 * and a thread pool runs the routes the router marks for it. Accepts are spread over the loops in
 * turn, and each connection must pass a total and per-address counter before a Session takes it. A
 * Session reads a request, dispatches it, writes the answer and loops while the client keeps the
 * connection alive. The constructor applies migrations and registers all route groups; bind() then
 * opens the listener, and serve() runs the loops until one of them stops.
 */
#include "http/server.hpp"

#include "db/daily_sales.hpp"
#include "db/migrations.hpp"
#include "http/routes.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/span_body.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace plovani::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {
// A body over 5 MiB makes the parser fail with body_limit, which read_failed answers with 413.
constexpr size_t kMaxBody = 5 * 1024 * 1024;
// Headers over 16 KiB fail with header_limit, which read_failed answers with 431.
constexpr uint32_t kMaxHeader = 16 * 1024;
// A burst of connects from a whole floor of terminals must not wait for SYN retries.
constexpr int kBacklog = 1024;
// Kept for the database, the log and the listening socket itself.
constexpr rlim_t kReservedFiles = 256;
// How long a refused connection is drained after its answer, so that the answer is not lost to
// a reset while the client is still sending.
constexpr auto kLinger = std::chrono::seconds(2);

// Raises the open-file limit to its hard limit and answers it.
rlim_t raise_file_limit() {
    // When the limit cannot be read at all, 1024 is assumed.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        // The result of setrlimit is not checked; reading the limit again returns whatever is
        // actually in force.
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

size_t connection_cap(size_t wanted) {
    const rlim_t files = raise_file_limit();
    // With 4096 files the room is 4096 - 256 = 3840. With 400 files, which is not more than 512,
    // the room is 400 / 2 = 200.
    const rlim_t room = files > 2 * kReservedFiles ? files - kReservedFiles : files / 2;
    return std::min<size_t>(wanted, static_cast<size_t>(room));
}

size_t event_loops() {
    // hardware_concurrency may return 0, and the clamp lifts that to 2. A machine with 16 threads
    // gets 8 loops.
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8);
}

std::vector<std::unique_ptr<asio::io_context>> make_loops() {
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (size_t i = 0; i < event_loops(); ++i)
        loops.push_back(std::make_unique<asio::io_context>(1));
    return loops;
}

Response refusal(int status, const char* message) {
    Response res;
    send_message(res, status, message);
    return res;
}

// One client connection: waits for a request, reads it whole under one deadline, hands it to
// the worker pool, writes the answer, and starts over while the client keeps it alive.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, std::string address, const Router& router,
            ConnectionCounter& counter, asio::thread_pool& workers, const ServiceConfig& config)
        : stream_(std::move(socket)), address_(std::move(address)), router_(router),
          counter_(counter), workers_(workers), config_(config) {}
    // Every pending handler holds a shared_ptr to the Session, so the slot is released only after
    // the last handler of the connection has finished.
    ~Session() { counter_.release(address_); }

    void start() { wait_for_request(); }

  private:
    void wait_for_request() {
        // Bytes left over from the previous request, such as a pipelined request, are parsed at
        // once without waiting for another read.
        if (buffer_.size() > 0)
            return read_header();
        // An idle kept-alive connection costs a socket and a buffer, no thread.
        stream_.expires_after(config_.idle_timeout);
        // The first bytes are awaited under the idle timeout. The request deadline starts only
        // once something has arrived.
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, size_t n) {
                                    if (ec)
                                        return self->close();
                                    self->buffer_.commit(n);
                                    self->read_header();
                                });
    }

    void read_header() {
        // A Beast parser reads one message, so each request gets a fresh parser with its limits
        // set again.
        parser_.emplace();
        parser_->header_limit(kMaxHeader);
        parser_->body_limit(kMaxBody);
        // One deadline for the whole request, however slowly its bytes arrive.
        stream_.expires_after(config_.request_deadline);
        bhttp::async_read_header(stream_, buffer_, *parser_,
                                 [self = shared_from_this()](beast::error_code ec, size_t) {
                                     if (ec)
                                         return self->read_failed(ec);
                                     const auto& msg = self->parser_->get();
                                     // A client that sends this header waits for the interim 100
                                     // answer before it sends the body.
                                     if (beast::iequals(msg[bhttp::field::expect], "100-continue"))
                                         return self->send_continue();
                                     self->read_body();
                                 });
    }

    void send_continue() {
        // The interim answer is kept in a member so that it outlives the asynchronous write.
        continue_.emplace(bhttp::status::continue_, parser_->get().version());
        bhttp::async_write(stream_, *continue_,
                           [self = shared_from_this()](beast::error_code ec, size_t) {
                               if (ec)
                                   return self->close();
                               self->read_body();
                           });
    }

    void read_body() {
        bhttp::async_read(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, size_t) {
                              if (ec)
                                  return self->read_failed(ec);
                              self->handle();
                          });
    }

    void read_failed(beast::error_code ec) {
        if (ec == bhttp::error::body_limit)
            return write(refusal(413, "The request body is larger than 5 MiB"), false);
        if (ec == bhttp::error::header_limit)
            return write(refusal(431, "The request headers are too large"), false);
        // A deadline passed, the client went away, or the bytes were not HTTP: nothing more
        // will be read from this connection.
        if (ec == beast::error::timeout || ec == bhttp::error::end_of_stream ||
            ec == asio::error::eof || ec == asio::error::connection_reset ||
            ec == bhttp::error::partial_message) {
            return close();
        }
        // Any other read error, such as malformed HTTP, is answered with 400 before the connection
        // is ended.
        write(refusal(400, "The request could not be read"), false);
    }

    void handle() {
        // The message is moved out of the parser and the parser is dropped; read_header makes a
        // new one for the next request.
        auto msg = parser_->release();
        parser_.reset();
        Request req;
        req.method = std::string(msg.method_string());
        const auto target = msg.target();
        set_target(req, std::string_view(target.data(), target.size()));
        for (const auto& field : msg) {
            req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        }
        req.body = std::move(msg.body());
        req.remote_address = address_;
        const bool keep_alive = msg.keep_alive();
        const auto route = router_.match(req);
        // Routes that are not marked for the pool are answered right here on the loop's thread.
        if (!route.on_pool())
            return write(router_.respond(route, req), keep_alive);
        // The deadline is cleared while a worker runs the route, so a slow route is not cut off.
        // write() sets a new deadline afterwards.
        stream_.expires_never();
        asio::post(workers_,
                   [self = shared_from_this(), req = std::move(req), route, keep_alive]() mutable {
                       Response res = self->router_.respond(route, req);
                       // The answer is posted back to the stream's executor, so the socket is only
                       // ever touched from its own loop.
                       asio::post(self->stream_.get_executor(),
                                  [self, res = std::move(res), keep_alive]() mutable {
                                      self->write(std::move(res), keep_alive);
                                  });
                   });
    }

    void write(Response res, bool keep_alive) {
        // The message points into the response, which stays here until it is written.
        response_ = std::move(res);
        answer_.emplace();
        answer_->version(11);
        answer_->result(static_cast<unsigned>(response_.status));
        for (const auto& [name, value] : response_.headers)
            answer_->set(name, value);
        const std::string_view text = response_.body_text();
        // The span points into response_, which is why the response is kept as a member until the
        // write completes.
        answer_->body() = {text.data(), text.size()};
        answer_->keep_alive(keep_alive);
        answer_->prepare_payload();
        stream_.expires_after(config_.request_deadline);
        bhttp::async_write(stream_, *answer_,
                           [self = shared_from_this(), keep_alive](beast::error_code ec, size_t) {
                               // Both the message and the response are dropped before the next
                               // request, so an idle connection holds no answer.
                               self->answer_.reset();
                               self->response_ = {};
                               if (ec)
                                   return self->close();
                               if (keep_alive)
                                   return self->wait_for_request();
                               self->linger();
                           });
    }

    // Ends the sending side and reads what the client still sends for a short while.
    void linger() {
        beast::error_code ignored;
        // Shutting down the sending side tells the client the answer is complete while still
        // letting it finish sending.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLinger);
        drain();
    }

    void drain() {
        // Drained bytes are thrown away. The loop ends on any error, including the kLinger
        // deadline or the client closing its side.
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(64 * 1024),
                                [self = shared_from_this()](beast::error_code ec, size_t) {
                                    if (ec)
                                        return self->close();
                                    self->drain();
                                });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::optional<bhttp::response<bhttp::empty_body>> continue_;
    Response response_;
    std::optional<bhttp::response<bhttp::span_body<const char>>> answer_;
    std::string address_;
    const Router& router_;
    ConnectionCounter& counter_;
    asio::thread_pool& workers_;
    const ServiceConfig& config_;
};

} // namespace

bool ConnectionCounter::admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto& mine = per_address_[address];
    // When a refused address has no connections, its entry is erased so that operator[] leaves no
    // zero count behind.
    if (total_ >= max_total_ || mine >= max_per_address_) {
        if (mine == 0)
            per_address_.erase(address);
        return false;
    }
    ++mine;
    ++total_;
    return true;
}

void ConnectionCounter::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = per_address_.find(address);
    // Releasing an address that has no entry changes nothing, which keeps the total from going
    // below the admitted count.
    if (it == per_address_.end())
        return;
    --total_;
    if (--it->second == 0)
        per_address_.erase(it);
}

BackofficeServer::BackofficeServer(ServiceConfig config)
    : state_(std::move(config)), router_(state_),
      connections_(connection_cap(state_.config.max_connections),
                   state_.config.max_connections_per_address),
      workers_(state_.config.workers), loops_(make_loops()), acceptor_(*loops_.front()) {
    // The work guards keep each run() from returning while the loop has nothing to do.
    for (auto& loop : loops_)
        guards_.push_back(asio::make_work_guard(*loop));
    {
        // The connection is returned to the pool at the end of this block, before any route can
        // run.
        auto conn = state_.pool.acquire();
        db::apply_migrations(*conn);
        // A true result means the daily sales summary was rebuilt for the configured offset, which
        // is what gets logged.
        if (db::key_daily_sales_to(*conn, {std::chrono::minutes{state_.config.utc_offset_minutes}}))
            std::cerr << "daily sales summary rebuilt for the UTC offset of "
                      << state_.config.utc_offset_minutes << " minutes\n";
    }
    register_auth_routes(router_);
    register_settings_routes(router_);
    register_restaurant_routes(router_);
    register_user_routes(router_);
    register_table_routes(router_);
    register_menu_routes(router_);
    register_coupon_routes(router_);
    register_order_routes(router_);
    register_sync_routes(router_);
}

BackofficeServer::~BackofficeServer() {
    // The loops are stopped first, then the worker pool is joined so that no route is still
    // running when members are destroyed.
    stop();
    workers_.join();
}

// Answers the port actually bound, so a configured port of 0 reports the one the system chose. It
// answers 0 when listening fails.
int BackofficeServer::bind() {
    try {
        tcp::resolver resolver(*loops_.front());
        const auto found =
            resolver.resolve(state_.config.host, std::to_string(state_.config.port),
                             tcp::resolver::passive | tcp::resolver::numeric_service);
        // Only the first resolved endpoint is used.
        const tcp::endpoint endpoint = found.begin()->endpoint();
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen(kBacklog);
        accept();
        return acceptor_.local_endpoint().port();
    } catch (const std::exception& e) {
        std::cerr << "cannot listen: " << e.what() << "\n";
        return 0;
    }
}

void BackofficeServer::accept() {
    auto& loop = *loops_[next_loop_];
    // The next accepted socket goes to the next loop in turn; with three loops the order is 0, 1,
    // 2, 0.
    next_loop_ = (next_loop_ + 1) % loops_.size();
    acceptor_.async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
        // An aborted accept is not started again, which ends the accept chain.
        if (ec == asio::error::operation_aborted)
            return;
        if (ec) {
            // Out of files for a moment: try again shortly instead of spinning.
            auto timer = std::make_shared<asio::steady_timer>(*loops_.front(),
                                                              std::chrono::milliseconds(50));
            // The timer is captured by its own handler, which keeps it alive until it fires.
            timer->async_wait([this, timer](beast::error_code) { accept(); });
            return;
        }
        beast::error_code peer_error;
        const auto peer = socket.remote_endpoint(peer_error);
        // When the peer cannot be read, the address is empty, and all such connections are counted
        // together under that one key.
        std::string address = peer_error ? std::string() : peer.address().to_string();
        // A socket that is not admitted is dropped at the end of this handler, which closes it.
        if (connections_.admit(address)) {
            socket.set_option(tcp::no_delay(true), peer_error);
            std::make_shared<Session>(std::move(socket), std::move(address), router_, connections_,
                                      workers_, state_.config)
                ->start();
        }
        // The next accept is started whether or not this connection was admitted.
        accept();
    });
}

bool BackofficeServer::serve() {
    // The flag is atomic because any loop's thread may clear it.
    std::atomic<bool> ok{true};
    auto run = [&ok](asio::io_context& loop) {
        try {
            loop.run();
        } catch (const std::exception& e) {
            std::cerr << "serving failed: " << e.what() << "\n";
            ok = false;
        }
    };
    std::vector<std::thread> threads;
    // Loops 1 and on run on new threads, while loop 0 runs on the calling thread.
    for (size_t i = 1; i < loops_.size(); ++i)
        threads.emplace_back([&, i] { run(*loops_[i]); });
    run(*loops_.front());
    // One loop failing ends the service.
    stop();
    // Every loop thread is joined before serve() returns, so none outlives the server's members.
    for (auto& t : threads)
        t.join();
    return ok;
}

void BackofficeServer::stop() {
    // Each stop() makes that loop's run() return even though its work guard is still held.
    for (auto& loop : loops_)
        loop->stop();
}

} // namespace plovani::http
