#include "http/server.hpp"

#include "db/migrations.hpp"
#include "http/cors.hpp"
#include "http/routes.hpp"

#include <sys/socket.h>

namespace plovani::http {

namespace {
constexpr size_t kMaxBody = 5 * 1024 * 1024;
// cpp-httplib gives each keep-alive connection a worker for as long as it stays open, so the
// pool must be larger than the number of connections expected at once.
constexpr size_t kWorkers = 128;
// The library listens with a backlog of 5; a burst of connects beyond it waits for a SYN retry.
constexpr int kBacklog = 1024;
} // namespace

BackofficeServer::BackofficeServer(ServiceConfig config) : state_(std::move(config)) {
    {
        auto conn = state_.pool.acquire();
        db::apply_migrations(*conn);
    }

    server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server_.set_tcp_nodelay(true);
    server_.set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        listen_fd_ = sock;
    });
    server_.set_keep_alive_max_count(100000);
    server_.set_keep_alive_timeout(5);
    server_.set_payload_max_length(kMaxBody);

    const auto origins = state_.config.origins;
    server_.set_pre_routing_handler([origins](const httplib::Request& req, httplib::Response& res) {
        return apply_cors(origins, req, res) ? httplib::Server::HandlerResponse::Handled
                                             : httplib::Server::HandlerResponse::Unhandled;
    });
    server_.set_error_handler([origins](const httplib::Request& req, httplib::Response& res) {
        // Refusals made before routing (a body over the limit) still need the CORS headers,
        // or the page sees a network failure instead of the status.
        if (!res.has_header("Access-Control-Allow-Origin") && req.method != "OPTIONS") {
            apply_cors(origins, req, res);
        }
        if (!res.body.empty())
            return;
        const char* message = res.status == 404   ? "No such endpoint"
                              : res.status == 413 ? "The request body is larger than 5 MiB"
                                                  : "The request could not be handled";
        send_message(res, res.status, message);
    });

    Router router(server_, state_);
    register_auth_routes(router);
    register_settings_routes(router);
    register_restaurant_routes(router);
    register_user_routes(router);
    register_table_routes(router);
    register_menu_routes(router);
    register_coupon_routes(router);
    register_order_routes(router);
}

int BackofficeServer::bind() {
    const int port =
        state_.config.port == 0
            ? server_.bind_to_any_port(state_.config.host)
            : (server_.bind_to_port(state_.config.host, state_.config.port) ? state_.config.port
                                                                            : 0);
    // Listening again on a listening socket only changes its backlog.
    if (port > 0 && ::listen(listen_fd_, kBacklog) != 0)
        return 0;
    return port;
}

bool BackofficeServer::serve() {
    return server_.listen_after_bind();
}

void BackofficeServer::stop() {
    server_.stop();
}

} // namespace plovani::http
