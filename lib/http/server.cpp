#include "lib/http/server.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <list>
#include <memory_resource>
#include <mutex>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/spawn.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/intrusive/list.hpp>

#include "lib/files/unique_fd.h"
#include "lib/http/exchange.h"
#include "lib/http/framing.h"
#include "lib/http/handle_request.h"
#include "lib/http/pipeline.h"
#include "lib/http/response.h"
#include "lib/http/response_head.h"
#include "lib/http/static_files.h"
#include "lib/strings/ascii.h"

namespace http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace bi = boost::intrusive;
using tcp = asio::ip::tcp;

namespace {

// "Sun, 06 Nov 1994 08:49:37 GMT", made at most once a second per thread.
std::string_view DateHeader() {
  thread_local std::time_t last = 0;
  thread_local char text[40];
  thread_local size_t length = 0;
  std::time_t now = std::time(nullptr);
  if (now != last) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    last = now;
  }
  return {text, length};
}

std::string_view ToView(beast::string_view text) { return {text.data(), text.size()}; }

// The cores this process may run on (its affinity mask, not the machine's).
int UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Every connection needs a descriptor: allow as many as the hard limit lets.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

bool OutOfDescriptors(const beast::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system;
}

// Whether the process could still open one more descriptor, as a request's
// own work (a static file, a database or mail connection) may need.
bool DescriptorLeft(int any_open_descriptor) {
  files::UniqueFd spare(::fcntl(any_open_descriptor, F_DUPFD_CLOEXEC, 0));
  return spare.valid() || (errno != EMFILE && errno != ENFILE);
}

// A connection waiting for the first byte of its next request, in a session
// (with what has been read of that request) or parked without one. Its loop
// keeps these in the order they began to wait, so the front has waited
// longest.
struct Waiting : bi::list_base_hook<bi::link_mode<bi::auto_unlink>> {
  tcp::socket* socket = nullptr;
  // What the session has read and parsed of its next request; none when
  // parked. The parser may have taken the request line out of the buffer.
  const beast::flat_buffer* buffer = nullptr;
  const bhttp::basic_parser<true>* parser = nullptr;
  uint64_t wait = 0;      // which of its loop's waits this is
  bool parking = false;   // asked to give up its session, or parked

  bool HoldsPartOfRequest() const { return buffer != nullptr && (buffer->size() > 0 || parser->got_some()); }
  bool NothingReceived() const {
    beast::error_code ec;
    return !HoldsPartOfRequest() && socket->available(ec) == 0 && !ec;
  }
};
using WaitingList = bi::list<Waiting, bi::constant_time_size<false>>;

}  // namespace

// Guarded coroutine stacks, kept for reuse by the loop they ran on: a new
// connection then costs no mapping, and a flood of connections leaves only a
// few stacks behind.
class StackPool {
 public:
  explicit StackPool(size_t size) : allocator_(size) {}
  ~StackPool() {
    for (auto& stack : free_) allocator_.deallocate(stack);
  }
  StackPool(const StackPool&) = delete;
  StackPool& operator=(const StackPool&) = delete;

  boost::context::stack_context Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        boost::context::stack_context stack = free_.back();
        free_.pop_back();
        return stack;
      }
    }
    return allocator_.allocate();
  }
  void Give(boost::context::stack_context& stack) {
    {
      std::lock_guard lock(mutex_);
      if (free_.size() < kKept) {
        free_.push_back(stack);
        return;
      }
    }
    allocator_.deallocate(stack);
  }

 private:
  static constexpr size_t kKept = 16;
  boost::context::protected_fixedsize_stack allocator_;
  std::mutex mutex_;  // the acceptor's thread starts sessions on every loop
  std::vector<boost::context::stack_context> free_;
};

// The stack allocator a session's coroutine is spawned with.
struct PooledStack {
  StackPool* pool;
  boost::context::stack_context allocate() { return pool->Take(); }
  void deallocate(boost::context::stack_context& stack) { pool->Give(stack); }
};

struct Server::Impl {
  Pipeline pipeline;

  // One event loop per I/O thread; the acceptor lives on the first and hands
  // connections to the loops in turn, so no loop is shared between threads.
  struct Loop {
    // Declared before the loop so that coroutines destroyed with the loop
    // still have their pool to return stacks to.
    StackPool stacks{kCoroutineStack};
    asio::io_context io{1};
    // Its open connections, and those of them waiting for a request; touched
    // only on its thread.
    std::list<tcp::socket*> sockets;
    WaitingList waiting;
    uint64_t waits = 0;
    uint64_t swept = 0;  // the waits begun before the last sweep
    uint64_t sessions_gone = 0, sessions_gone_at_trim = 0;
    std::optional<asio::steady_timer> sweeper;

    void StartWaiting(Waiting& connection) {
      connection.wait = ++waits;
      connection.parking = false;
      waiting.push_back(connection);
    }

    // Asks the sessions that have waited since before the last sweep, a
    // whole sweep period at least, with nothing of a next request in hand,
    // to give up their stack and buffers: their read is cancelled, and a
    // session that still holds nothing then parks its connection. One that
    // holds part of a request keeps reading it, however slowly it comes.
    void SweepIdle() {
      for (Waiting& connection : waiting) {
        if (connection.wait > swept) break;
        if (connection.parking || connection.HoldsPartOfRequest()) continue;
        connection.parking = true;
        beast::error_code ignored;
        connection.socket->cancel(ignored);
      }
      swept = waits;
    }

    struct Pick {
      const Waiting* connection = nullptr;
      uint64_t wait = 0;
    };
    // The connection that has waited longest without a byte of its next
    // request received. Those found holding part of one are not waiting and
    // leave the list.
    Pick LongestWaiting() {
      while (!waiting.empty()) {
        const Waiting& oldest = waiting.front();
        if (oldest.NothingReceived()) return {&oldest, oldest.wait};
        waiting.pop_front();
      }
      return {};
    }
    // Closes the picked connection if it is still in the same wait with
    // nothing received. Nothing can have joined the list ahead of it, so it
    // is still there only as the front.
    bool Close(Pick pick) {
      if (waiting.empty() || &waiting.front() != pick.connection || pick.connection->wait != pick.wait ||
          !pick.connection->NothingReceived()) {
        return false;
      }
      Waiting& chosen = waiting.front();
      waiting.pop_front();
      beast::error_code ignored;
      chosen.socket->close(ignored);
      return true;
    }
  };
  std::vector<std::unique_ptr<Loop>> loops;
  std::unique_ptr<asio::thread_pool> blocking_pool;  // Context::Blocking work: database calls
  std::unique_ptr<tcp::acceptor> acceptor;
  std::atomic<size_t> connections{0};
  std::atomic<uint64_t> hand_overs{0};  // Context::Blocking work sent to the blocking threads
  std::atomic<bool> stopping{false};
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;

  explicit Impl(Settings settings) {
    pipeline.views = std::move(settings.views);
    pipeline.error_handler = std::move(settings.error_handler);
    int threads = settings.io_threads > 0 ? settings.io_threads : UsableCores();
    for (int i = 0; i < threads; ++i) {
      loops.push_back(std::make_unique<Loop>());
      // Makes the loop's reactor (its descriptors) now rather than on its
      // first connection, when descriptors may have run out.
      tcp::socket warm_up(loops.back()->io);
    }
    blocking_pool = std::make_unique<asio::thread_pool>(std::max(1, settings.blocking_threads));
  }

  void Accept(asio::yield_context yield);
  // Asks every loop in turn to close its connection that has waited longest
  // for a next request; returns how many closed.
  size_t MakeRoom(asio::yield_context yield);
  void StartSession(Loop& loop, tcp::socket socket);
  void RunSession(Loop& loop, tcp::socket socket, asio::yield_context yield);
  // Keeps an idle connection without a session until it is readable.
  void Park(Loop& loop, tcp::socket socket);
  // Asks the loop's long-idle sessions to park, every kIdleSweep.
  void Sweep(Loop& loop);
  void ReturnFreedMemory(Loop& loop);
};

namespace {

// A request's header fields live in memory the connection lends per request.
using FieldAllocator = std::pmr::polymorphic_allocator<char>;
using Request = bhttp::request<bhttp::string_body, bhttp::basic_fields<FieldAllocator>>;
using RequestParser = bhttp::request_parser<bhttp::string_body, FieldAllocator>;

// Whether a read failed on the bytes themselves. Anything else (the client
// closed or reset the connection before its request was whole, or we closed
// it) leaves nobody to answer.
bool Unreadable(const beast::error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::end_of_stream).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

// Whether the request cannot be read safely: the end of its body cannot be
// told for sure (a transfer coding other than chunked alone, which would
// leave the body to be read as the next request, or any transfer coding in
// HTTP/1.0), or it names no single valid Host.
bool UnreadableHead(const RequestParser& parser) {
  const auto& request = parser.get();
  // One pass over the few fields, comparing their known-name codes.
  size_t hosts = 0, codings = 0;
  bool chunked_alone = true;
  for (const auto& field : request) {
    if (field.name() == bhttp::field::host) {
      ++hosts;
      if (!ValidHost(ToView(field.value()))) return true;
    }
    if (field.name() == bhttp::field::transfer_encoding) {
      ++codings;
      chunked_alone = chunked_alone && ChunkedAlone(ToView(field.value()));
    }
  }
  if (codings > 0 && (codings > 1 || !chunked_alone || !parser.chunked() || request.version() < 11)) return true;
  return hosts > 1 || (hosts == 0 && request.version() >= 11);
}

// Whether this thread runs a request's blocking work.
thread_local bool on_blocking_thread = false;

// One connection: reads requests one after another and answers each.
class Session final : public Exchange {
 public:
  Session(Server::Impl& server, Server::Impl::Loop& loop, tcp::socket socket, asio::yield_context& yield)
      : server_(server), loop_(loop), socket_(std::move(socket)), yield_(yield) {
    waiting_.socket = &socket_;
    waiting_.buffer = &buffer_;
  }

  tcp::socket& Socket() { return socket_; }
  tcp::socket ReleaseSocket() { return std::move(socket_); }

  // Answers requests until the connection closes, or until it has waited
  // idle long enough to be parked (then Parks() is true).
  void Run();
  bool Parks() const { return parks_; }

  std::string_view Header(std::string_view name) const override {
    if (!request_) return {};
    auto it = request_->find(beast::string_view(name.data(), name.size()));
    if (it == request_->end()) return {};
    return ToView(it->value());
  }

  // Runs `fn` on the blocking threads while this connection's coroutine
  // waits; the I/O thread serves other connections meanwhile.
  void RunBlocking(void (*fn)(void*), void* arg) override {
    // Blocking work that itself asks for blocking work (a page built from
    // several statements) already is where blocking is harmless.
    if (on_blocking_thread) {
      fn(arg);
      return;
    }
    server_.hand_overs.fetch_add(1, std::memory_order_relaxed);
    // The loop keeps running while the work is away, even when stopping.
    auto busy = asio::make_work_guard(socket_.get_executor());
    std::exception_ptr failure;
    asio::async_initiate<asio::yield_context, void()>(
        [&](auto handler) {
          asio::post(*server_.blocking_pool, [&, handler = std::move(handler)]() mutable {
            on_blocking_thread = true;
            try {
              fn(arg);
            } catch (...) {
              failure = std::current_exception();
            }
            on_blocking_thread = false;
            auto executor = asio::get_associated_executor(handler);
            asio::post(executor, std::move(handler));
          });
        },
        yield_);
    if (failure) std::rethrow_exception(failure);
  }

  // Starts the work and suspends this connection's coroutine, holding no
  // thread, until the work's wake is called from whatever thread; the
  // coroutine then goes on on its own loop.
  void RunAsync(void (*start)(void*, context::Wake), void* arg) override {
    if (on_blocking_thread) {  // that thread may wait
      context::WaitBlocking(start, arg);
      return;
    }
    auto busy = asio::make_work_guard(socket_.get_executor());
    std::exception_ptr failure;
    asio::async_initiate<asio::yield_context, void()>(
        [&](auto handler) {
          // Runs after the coroutine is suspended; the handler waits on the
          // heap for the wake, which may come before `start` returns.
          using Handler = decltype(handler);
          auto* waiting = new Handler(std::move(handler));
          context::Wake wake(
              [](void* p) {
                std::unique_ptr<Handler> resume(static_cast<Handler*>(p));
                auto executor = asio::get_associated_executor(*resume);
                asio::post(executor, std::move(*resume));
              },
              waiting);
          try {
            start(arg, wake);
          } catch (...) {
            failure = std::current_exception();
            wake();
          }
        },
        yield_);
    if (failure) std::rethrow_exception(failure);
  }

 private:

  bool Write(bool keep_alive, bool head, unsigned version);
  // Answers a request that cannot be read, then closes the connection.
  void Refuse(int status, std::string message, unsigned version);

  Server::Impl& server_;
  Server::Impl::Loop& loop_;
  tcp::socket socket_;  // no time limits, except while draining a refused request
  asio::yield_context& yield_;
  beast::flat_buffer buffer_;
  Waiting waiting_;  // in its loop's list while waiting for the next request
  bool parks_ = false;
  const Request* request_ = nullptr;
  // Room for the header fields of an ordinary request, so that reading one
  // allocates nothing; larger ones take more from the heap.
  alignas(std::max_align_t) std::byte field_space_[2048];
  std::pmr::monotonic_buffer_resource fields_{field_space_, sizeof field_space_, std::pmr::new_delete_resource()};
  Response response_;
  std::string render_buffer_;
  std::string head_;
};

// The head is built into a buffer the connection keeps, and goes out with
// the body in one gather write.
bool Session::Write(bool keep_alive, bool head, unsigned version) {
  head_.clear();
  AppendResponseHead(head_, response_, {.version = version, .keep_alive = keep_alive, .head = head}, DateHeader());
  std::string_view body = head || Bodiless(response_.status) ? std::string_view() : response_.Body();
  std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body.data(), body.size())};
  beast::error_code ec;
  asio::async_write(socket_, buffers, yield_[ec]);
  return !ec && keep_alive;
}

void Session::Refuse(int status, std::string message, unsigned version) {
  request_ = nullptr;
  HandleUnreadable(server_.pipeline, *this, status, std::move(message), response_, render_buffer_);
  Write(false, false, version);
  // Read what the client is still sending for a while before closing, so the
  // close does not reset the connection before the client has read the answer.
  beast::error_code ec;
  socket_.shutdown(tcp::socket::shutdown_send, ec);
  // The connection ends after this: its socket moves to a stream with a
  // time limit.
  beast::tcp_stream draining(std::move(socket_));
  draining.expires_after(std::chrono::seconds(2));
  char sink[16384];
  for (size_t drained = 0; !ec && drained < 4 * kBodyLimit;) {
    drained += draining.async_read_some(asio::buffer(sink), yield_[ec]);
  }
}

void Session::Run() {
  for (;;) {
    // The last request's fields are gone with its parser: their space is
    // taken again from the start.
    fields_.release();
    RequestParser parser(std::piecewise_construct, std::make_tuple(), std::make_tuple(FieldAllocator(&fields_)));
    // Beast's own count is looser than ours; ours decides (see below).
    parser.header_limit(4 * kHeaderLimit);
    parser.body_limit(kBodyLimit);

    beast::error_code ec;
    size_t header_bytes = 0;
    waiting_.parser = &parser;
    for (;;) {
      loop_.StartWaiting(waiting_);
      header_bytes += bhttp::async_read_header(socket_, buffer_, parser, yield_[ec]);
      waiting_.unlink();
      if (ec != asio::error::operation_aborted || !waiting_.parking) break;
      // Asked to park: only with nothing of a next request in hand. Bytes
      // that came meanwhile are read on by the same parser.
      if (!waiting_.HoldsPartOfRequest()) {
        parks_ = true;
        return;
      }
      ec = {};
    }
    if (ec == bhttp::error::header_limit || (!ec && header_bytes > kHeaderLimit)) {
      return Refuse(431, "Request Header Fields Too Large", 11);
    }
    if (ec == bhttp::error::body_limit) return Refuse(413, "Request Entity Too Large", 11);  // declared length
    if (ec) {
      if (Unreadable(ec)) Refuse(400, "Bad Request", 11);
      return;
    }
    if (UnreadableHead(parser)) return Refuse(400, "Bad Request", parser.get().version());
    if (!parser.is_done() && strings::EqualsIgnoreCase(ToView(parser.get()[bhttp::field::expect]), "100-continue")) {
      // The client waits for this before it sends the body.
      bhttp::response<bhttp::empty_body> go_on{bhttp::status::continue_, parser.get().version()};
      bhttp::async_write(socket_, go_on, yield_[ec]);
      if (ec) return;
    }
    if (!parser.is_done()) bhttp::async_read(socket_, buffer_, parser, yield_[ec]);
    if (ec == bhttp::error::body_limit) return Refuse(413, "Request Entity Too Large", parser.get().version());
    if (ec) {
      if (Unreadable(ec)) Refuse(400, "Bad Request", parser.get().version());
      return;
    }

    const Request& request = parser.get();
    request_ = &request;
    const bool keep_alive = request.keep_alive();
    std::optional<Method> method = ParseMethod(ToView(request.method_string()));
    if (!method) {
      // Answered at once: no route and no error handler sees it.
      response_.Reset();
      response_.status = 400;
      response_.content_type = kPlainText;
      response_.body = "Invalid http method";
      if (!Write(keep_alive, false, request.version())) return;
      continue;
    }
    Handle(server_.pipeline, *this, *method, ToView(request.target()), request.body(), response_, render_buffer_);
    const bool head = *method == Method::Head;
    const unsigned version = request.version();
    request_ = nullptr;
    if (!Write(keep_alive, head, version)) return;
  }
}

}  // namespace

void Server::Impl::RunSession(Loop& loop, tcp::socket socket, asio::yield_context yield) {
  std::optional<tcp::socket> idle;
  if (!stopping.load()) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    Session session(*this, loop, std::move(socket), yield);
    auto registered = loop.sockets.insert(loop.sockets.end(), &session.Socket());
    try {
      session.Run();
    } catch (...) {
      // A failure outside any request's handling ends only this connection.
    }
    loop.sockets.erase(registered);
    if (session.Parks() && !stopping.load()) idle.emplace(session.ReleaseSocket());
  }
  ++loop.sessions_gone;
  if (idle) {
    Park(loop, std::move(*idle));
  } else {
    connections.fetch_sub(1, std::memory_order_relaxed);
  }
}

void Server::Impl::StartSession(Loop& loop, tcp::socket socket) {
  try {
    // The page below each stack is inaccessible: an overflow faults at once.
    asio::spawn(
        loop.io, std::allocator_arg, PooledStack{&loop.stacks},
        [this, &loop, s = std::move(socket)](asio::yield_context yield) mutable {
          RunSession(loop, std::move(s), yield);
        },
        asio::detached);
  } catch (...) {
    connections.fetch_sub(1, std::memory_order_relaxed);  // the session never started
    throw;
  }
}

namespace {

// An idle connection without a session: the socket, waiting to be readable.
struct Parked {
  explicit Parked(tcp::socket s) : socket(std::move(s)) { waiting.socket = &socket; }
  tcp::socket socket;
  Waiting waiting;
  std::list<tcp::socket*>::iterator registered;
};

}  // namespace

void Server::Impl::Park(Loop& loop, tcp::socket socket) {
  auto parked = std::make_unique<Parked>(std::move(socket));
  Parked& connection = *parked;
  loop.StartWaiting(connection.waiting);
  connection.waiting.parking = true;
  connection.registered = loop.sockets.insert(loop.sockets.end(), &connection.socket);
  connection.socket.async_wait(
      tcp::socket::wait_read, [this, &loop, parked = std::move(parked)](const beast::error_code& ec) mutable {
        loop.sockets.erase(parked->registered);
        parked->waiting.unlink();
        // Closed to make room, or stopping: the connection ends here.
        if (ec || stopping.load()) {
          connections.fetch_sub(1, std::memory_order_relaxed);
          return;
        }
        try {
          StartSession(loop, std::move(parked->socket));
        } catch (...) {
          // No stack for it now: the connection closes.
        }
      });
}

// Sessions that ended or parked freed their buffers, but glibc keeps freed
// memory between live blocks (and in each thread's arena) rather than give
// it back; after a flood of connections that is most of the process. Trimming
// once a sweep, and only after sessions went, hands it back at little cost.
void Server::Impl::ReturnFreedMemory(Loop& loop) {
  if (loop.sessions_gone == loop.sessions_gone_at_trim) return;
  loop.sessions_gone_at_trim = loop.sessions_gone;
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void Server::Impl::Sweep(Loop& loop) {
  loop.sweeper->expires_after(kIdleSweep);
  loop.sweeper->async_wait([this, &loop](const beast::error_code& ec) {
    if (ec || stopping.load()) return;
    loop.SweepIdle();
    ReturnFreedMemory(loop);
    Sweep(loop);
  });
}

size_t Server::Impl::MakeRoom(asio::yield_context yield) {
  size_t closed = 0;
  for (auto& loop : loops) {
    asio::async_initiate<asio::yield_context, void()>(
        [&](auto handler) {
          asio::post(loop->io, [&, handler = std::move(handler)]() mutable {
            // A read may have taken bytes from the socket without handing
            // them over yet; it is queued, and has run when this is looked
            // at again after everything queued now.
            asio::post(loop->io, [&, pick = loop->LongestWaiting(), handler = std::move(handler)]() mutable {
              if (loop->Close(pick)) ++closed;
              auto executor = asio::get_associated_executor(handler);
              asio::post(executor, std::move(handler));
            });
          });
        },
        yield);
  }
  return closed;
}

void Server::Impl::Accept(asio::yield_context yield) {
  // Every loop keeps running while the acceptor may still ask it for room.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> reachable;
  for (auto& loop : loops) reachable.push_back(asio::make_work_guard(loop->io));
  // Out of memory, or a connection that failed while being accepted: pause
  // instead of spinning on an error that repeats at once.
  auto pause = [&] {
    beast::error_code ignored;
    asio::steady_timer timer(loops.front()->io, std::chrono::milliseconds(20));
    timer.async_wait(yield[ignored]);
  };
  for (size_t next = 0; !stopping.load(); next = (next + 1) % loops.size()) {
    Loop& loop = *loops[next];
    try {
      beast::error_code ec;
      tcp::socket socket(loop.io);
      acceptor->async_accept(socket, yield[ec]);
      if (ec == asio::error::operation_aborted) return;
      // Out of descriptors: connections that wait idle give way to new
      // clients. Only when none waits is there nothing to do but pause.
      if (OutOfDescriptors(ec)) {
        if (MakeRoom(yield) == 0) pause();
        continue;
      }
      if (ec) {
        pause();
        continue;
      }
      // The new client's requests may need a descriptor of their own.
      if (!DescriptorLeft(acceptor->native_handle())) MakeRoom(yield);
      if (connections.fetch_add(1, std::memory_order_relaxed) >= kMaxConnections) {
        connections.fetch_sub(1, std::memory_order_relaxed);
        continue;  // the socket closes as it goes out of scope
      }
      StartSession(loop, std::move(socket));
    } catch (const std::exception&) {
      pause();
    }
  }
}

Server::Server(Settings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {
  if (impl_->pipeline.views) {
    if (auto loaded = impl_->pipeline.views->Load(); !loaded) {
      std::string line = "views: " + loaded.error().Message() + "\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    }
  }
}

Server::~Server() {
  Stop();
  impl_->blocking_pool->join();
}

void Server::Add(Methods methods, std::string_view pattern, Handler handler) {
  impl_->pipeline.chain.AddRoute(methods, pattern, std::move(handler));
}

void Server::Group::Add(Methods methods, std::string_view pattern, Handler handler) {
  server_->Add(methods, prefix_ + std::string(pattern), std::move(handler));
}

Server::Group Server::MakeGroup(std::string_view prefix, Handler middleware) {
  impl_->pipeline.chain.AddPrefix(kAllMethods, prefix, true, std::move(middleware));
  return Group(*this, std::string(prefix));
}

void Server::Use(Handler middleware) {
  impl_->pipeline.chain.AddPrefix(kAllMethods, "", true, std::move(middleware));
}

// The static files match every path, so they do not count as a route when the
// end of the chain picks 404 or 405: POST on a path no route has is not found.
void Server::Static(std::string_view prefix, std::string root) {
  impl_->pipeline.chain.AddPrefix(kGetAndHead, prefix, true, StaticFiles(std::string(prefix), std::move(root)));
}

void Server::UseRecovery() { impl_->pipeline.recover = true; }

uint64_t Server::BlockingHandOvers() const { return impl_->hand_overs.load(std::memory_order_relaxed); }

errors::Result<uint16_t> Server::Bind(std::string_view address) {
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) {
    return errors::Fail(errors::New("listen tcp4: address " + std::string(address) + ": missing port in address"));
  }
  std::string_view host = address.substr(0, colon);
  std::string_view port_text = address.substr(colon + 1);
  unsigned port = 0;
  if (!port_text.empty()) {
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (ec != std::errc() || end != port_text.data() + port_text.size() || port > 65535) {
      return errors::Fail(errors::New("listen tcp4: lookup port " + std::string(port_text) + ": invalid port"));
    }
  }
  beast::error_code ec;
  asio::ip::address_v4 ip = asio::ip::address_v4::any();
  if (!host.empty()) {
    ip = asio::ip::make_address_v4(std::string(host), ec);
    if (ec) return errors::Fail(errors::New("listen tcp4: address " + std::string(address) + ": " + ec.message()));
  }
  auto acceptor = std::make_unique<tcp::acceptor>(impl_->loops.front()->io);
  tcp::endpoint endpoint(ip, static_cast<uint16_t>(port));
  auto fail = [&](std::string_view what) {
    return errors::Fail(errors::New("listen tcp4 " + std::string(address) + ": " + std::string(what) + ": " +
                                    ec.message()));
  };
  if (acceptor->open(endpoint.protocol(), ec); ec) return fail("socket");
  if (acceptor->set_option(asio::socket_base::reuse_address(true), ec); ec) return fail("setsockopt");
  if (acceptor->bind(endpoint, ec); ec) return fail("bind");
  if (acceptor->listen(asio::socket_base::max_listen_connections, ec); ec) return fail("listen");
  uint16_t bound = acceptor->local_endpoint().port();
  impl_->acceptor = std::move(acceptor);
  return bound;
}

errors::Result<> Server::Serve() {
  if (!impl_->acceptor) return errors::Fail(errors::New("serve: the server is not bound to an address"));
  RaiseOpenFileLimit();
  auto& loops = impl_->loops;
  asio::spawn(
      loops.front()->io, [this](asio::yield_context yield) { impl_->Accept(yield); }, asio::detached);
  for (auto& loop : loops) {
    impl_->keep_running.push_back(asio::make_work_guard(loop->io));
    loop->sweeper.emplace(loop->io);
    impl_->Sweep(*loop);
  }
  std::vector<std::thread> workers;
  for (size_t i = 1; i < loops.size(); ++i) workers.emplace_back([&io = loops[i]->io] { io.run(); });
  loops.front()->io.run();
  for (auto& worker : workers) worker.join();
  return {};
}

errors::Result<> Server::Listen(std::string_view address) {
  if (auto bound = Bind(address); !bound) return errors::Fail(bound.error());
  return Serve();
}

// Closes the acceptor and every connection on its own loop; each loop then
// runs out of work, its coroutines having ended, and Serve returns.
void Server::Stop() {
  if (impl_->stopping.exchange(true)) return;
  Impl& impl = *impl_;
  asio::post(impl.loops.front()->io, [&impl] {
    beast::error_code ignored;
    if (impl.acceptor) impl.acceptor->close(ignored);
  });
  for (auto& loop : impl.loops) {
    asio::post(loop->io, [&loop = *loop] {
      if (loop.sweeper) loop.sweeper->cancel();
      for (tcp::socket* socket : loop.sockets) {
        beast::error_code ignored;
        socket->shutdown(tcp::socket::shutdown_both, ignored);
        socket->close(ignored);
      }
    });
  }
  for (auto& guard : impl.keep_running) guard.reset();
}

}  // namespace http
