#pragma once
#include "http/router.hpp"
#include "http/service_config.hpp"

#include <httplib.h>

#include <memory>

namespace plovani::http {

// The whole service: opens and migrates the database, registers every route, and serves.
class BackofficeServer {
  public:
    explicit BackofficeServer(ServiceConfig config);
    // Binds the configured address (port 0 takes a free port) and answers the port; 0 on failure.
    int bind();
    // Serves until stop(); answers false when serving failed.
    bool serve();
    void stop();
    db::ConnectionPool& pool() { return state_.pool; }

  private:
    ServiceState state_;
    httplib::Server server_;
    // The listening socket, caught while the library creates it so its backlog can be raised.
    socket_t listen_fd_ = INVALID_SOCKET;
};

} // namespace plovani::http
