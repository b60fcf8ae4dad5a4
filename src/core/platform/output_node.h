#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Paths the user names for an output of the console tool (a report page).
// Such a path may name anything, and a file is only ever replaced whole (a
// temporary file renamed over it), which would turn a device or a pipe into
// an ordinary file. So what the path names is asked first, and a device or a
// pipe is written through as a shell redirect writes to it.
namespace tulvex {

enum class OutputNodeKind {
    Missing,  // nothing there yet: a new ordinary file
    File,     // an ordinary file: replaced whole
    Folder,
    Device,  // a character device (/dev/null, a terminal; NUL and CON on Windows)
    Pipe,    // a named pipe
    Other,   // a block device, a socket, a device name Windows keeps for itself
};

// What the internal path names, found as the file layer finds a name (on
// POSIX a name that does not exist as written is looked up ignoring letter
// case) and through links. A path that names nothing here is Missing.
OutputNodeKind OutputNodeKindOf(const std::string& internal);

// The number of this process's own descriptor that the path names:
// /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/<its id>/fd/N,
// or a link (a chain of them) leading to one of these. Those names are links
// the system makes to whatever the descriptor holds: followed, they would
// find the file a shell redirected the output to, and a page replacing that
// file would take the place of everything written through the descriptor.
// Nothing when the path names no descriptor; always nothing on Windows,
// which has no such names (CON and NUL name devices).
std::optional<int> OwnDescriptorOf(const std::string& internal);

// A device or a named pipe opened for writing as it is: never created,
// emptied, or replaced.
class PassThroughOutput {
public:
    // Opens the node without waiting for a reader. Nothing, with `noReader`
    // set, for a pipe that nobody reads (waiting would hang the tool); a
    // node that is no device or pipe any more, or that cannot be opened,
    // raises a RunError. A name of one of the process's own descriptors
    // (OwnDescriptorOf) gets that descriptor itself, whatever it holds, as a
    // shell redirect to it does: the bytes go where its position is (at the
    // end, when it appends), after everything written through it before, and
    // nothing is emptied. One not open for writing raises error 52.
    static std::unique_ptr<PassThroughOutput> Open(const std::string& internal, bool& noReader);

    virtual ~PassThroughOutput() = default;
    // Writes every byte, waiting while a pipe's reader catches up; a reader
    // that has gone away or a device that refuses raises a RunError.
    virtual void write(std::string_view bytes) = 0;
    // Closes the node; a failure of the final close is raised here.
    virtual void close() = 0;
};

}  // namespace tulvex
