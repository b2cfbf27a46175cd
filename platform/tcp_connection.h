// One outgoing TCP connection, in the small steps that a caller with its own
// time limits needs: resolve a host, start connecting, wait a bounded slice for
// the socket to be ready, then send and receive whatever moves without
// blocking. The socket never blocks and never raises a signal; the caller
// decides how long to keep waiting and when to give up (the plain transport of
// common/http/plain_connection.h does).
//
// A failure is told as an errno value (<cerrno>'s names), so the caller names
// its cause and its text the same way on every system; a back end whose
// system has codes of its own translates them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// The addresses of one host name for one TCP port, in the resolver's order.
// Movable, never copied.
class TcpAddresses {
public:
    struct List; // the back end's own record of the addresses

    TcpAddresses();
    explicit TcpAddresses(std::unique_ptr<List> list);
    ~TcpAddresses();
    TcpAddresses(TcpAddresses&& other) noexcept;
    TcpAddresses& operator=(TcpAddresses&& other) noexcept;
    TcpAddresses(const TcpAddresses&) = delete;
    TcpAddresses& operator=(const TcpAddresses&) = delete;

    bool Empty() const { return Count() == 0; }
    std::size_t Count() const;
    const List* Get() const { return m_list.get(); }

private:
    std::unique_ptr<List> m_list;
};

// Looks `host` up for TCP on `port`; an empty list when it is empty or has no
// address. Blocks in the resolver for as long as that takes.
TcpAddresses ResolveTcpHost(const std::string& host, int port);

// How a connect started.
enum class TcpStart {
    kConnected, // at once
    kPending,   // wait until ready to send, then ask ConnectError()
    kNoSocket,  // no socket could be made (the error tells why)
    kFailed,    // the connect failed at once (the error tells why)
};

// What a wait waits for.
enum class TcpReadyTo { kSend, kReceive };

// How one bounded wait ended.
enum class TcpWait {
    kReady,  // ready, or broken or hung up: the next call tells which
    kNotYet, // the slice passed (or a signal cut it short) with nothing ready
    kFailed, // the wait itself failed (the error tells why)
};

// What one send or receive did.
struct TcpTransfer {
    enum class Status {
        kDone,       // `count` bytes moved; 0 from a receive: the peer closed
        kWouldBlock, // nothing can move now (or a signal cut the call short)
        kFailed,     // the connection broke (`error` tells why)
    };
    Status status = Status::kFailed;
    long count = 0;
    int error = 0;
};

// One socket, closed when the object goes. One thread at a time may use it.
class TcpConnection {
public:
    TcpConnection();
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Closes any socket held so far, makes one for the `index`th of
    // `addresses` and starts connecting to it. `error` is set for kNoSocket
    // and kFailed.
    TcpStart StartConnect(const TcpAddresses& addresses, std::size_t index, int& error);

    // After a pending connect's wait to send: 0 once connected, else why the
    // connect failed.
    int ConnectError() const;

    // Waits at most `timeoutMs` until the socket is ready to `what`. `error`
    // is set for kFailed.
    TcpWait WaitReady(TcpReadyTo what, int timeoutMs, int& error);

    // Sends what the socket takes now of `size` bytes.
    TcpTransfer Send(const void* data, std::size_t size);
    // Receives what has arrived, at most `size` bytes.
    TcpTransfer Receive(void* data, std::size_t size);

    void Close();

private:
    struct Socket; // the back end's own socket
    std::unique_ptr<Socket> m_socket;
};

} // namespace platform
