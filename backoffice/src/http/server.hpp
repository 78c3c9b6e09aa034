#pragma once
#include "http/router.hpp"
#include "http/service_config.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace plovani::http {

// Counts the open connections, in all and per client address, against the configured caps.
class ConnectionCounter {
  public:
    ConnectionCounter(size_t max_total, size_t max_per_address)
        : max_total_(max_total), max_per_address_(max_per_address) {}
    // False, counting nothing, when either cap is reached.
    bool admit(const std::string& address);
    void release(const std::string& address);

  private:
    std::mutex mutex_;
    size_t max_total_, max_per_address_, total_ = 0;
    std::unordered_map<std::string, size_t> per_address_;
};

// The whole service: opens and migrates the database, registers every route, and serves.
// Connections are read and written on a few event loops, one thread each, where a waiting or
// slow client holds no thread; a complete request that may wait runs on the worker pool.
class BackofficeServer {
  public:
    explicit BackofficeServer(ServiceConfig config);
    ~BackofficeServer();
    // Binds the configured address (port 0 takes a free port) and answers the port; 0 on failure.
    int bind();
    // Serves until stop(); answers false when serving failed.
    bool serve();
    void stop();
    db::ConnectionPool& pool() { return state_.pool; }

  private:
    using Loop = boost::asio::io_context;
    using Guard = boost::asio::executor_work_guard<Loop::executor_type>;
    void accept();

    ServiceState state_;
    Router router_;
    ConnectionCounter connections_;
    boost::asio::thread_pool workers_;
    // Each connection lives on one loop, so its steps need no lock and no hand-over.
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<Guard> guards_;
    size_t next_loop_ = 0;
    boost::asio::ip::tcp::acceptor acceptor_;
};

} // namespace plovani::http
