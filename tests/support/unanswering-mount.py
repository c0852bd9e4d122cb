#!/usr/bin/python3
"""A share whose server stops answering: mounts SERVER_FOLDER at MOUNT_POINT until this process is
killed. While STOP_FILE doesn't exist the share answers as the folder would; from the moment it
does, every look-up, attribute read, listing, read and write below the mount point waits, as a
network file system does once its server has gone quiet, and everything that waited is answered
at once when STOP_FILE goes, as when the server comes back. A STOP_FILE that names operations
("link rename") holds only those, so that a save can be stopped at the step that puts its note in
place. Each call that waits is told on standard error ("held link /path"). The kernel keeps no
answer, so that the stop holds at once; inode numbers are the server's, as a network share's are,
unless --own-inode-numbers is given: the share then numbers its files itself, afresh whenever the
kernel looks them up again (FUSE without use_ino, CIFS with noserverino), so a file's number need
not last from one look to the next. With --held-paths REGEX, a STOP_FILE that names operations
holds them only on a path REGEX finds something in (so that a save's own bookkeeping, its journal,
goes through while its note is held). A STOP_FILE that holds the word "late=SECONDS" makes a share
that answers slowly rather than not at all: each call it holds is answered SECONDS late. With
--link-errno N, every hard link fails with errno N, as on shares that make none and answer for it as
they please (EPERM, EROFS, EACCES, EMLINK). With --on-top, it mounts over a share already mounted at
MOUNT_POINT, which it hides: the same server's files under another device number, as a share mounted
again in another order shows them. With --shown-mode OCTAL (and --shown-owner UID), every folder shows
those bits (every file the same less the execute bits) and that owner, whatever it was made with, and a
chmod is taken and changes nothing, as an SMB share without Unix extensions (dir_mode, uid) or an exFAT
disk shows its entries.
Read-only unless --writable is given.
    unanswering-mount.py [--writable] [--own-inode-numbers] [--held-paths REGEX] [--link-errno N] [--on-top]
                         [--shown-mode OCTAL] [--shown-owner UID] SERVER_FOLDER MOUNT_POINT STOP_FILE
"""
import errno
import os
import re
import stat
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class StoppingShare(Operations):
    def __init__(self, server, stop_file, held_paths=None, link_errno=None, shown_mode=None, shown_owner=None):
        self.server = server
        self.shown_mode = shown_mode
        self.shown_owner = shown_owner
        self.link_errno = link_errno
        self.stop_file = stop_file
        self.held_paths = re.compile(held_paths) if held_paths else None
        self.call = threading.local()

    def _stop_words(self):
        try:
            with open(self.stop_file) as f:
                return f.read().split()
        except FileNotFoundError:
            return None

    def _stopped(self, path):
        words = self._stop_words()
        if words is None:
            return False
        held = [word for word in words if not word.startswith("late=")]
        if not held:
            return True
        return self.call.op in held and (self.held_paths is None or self.held_paths.search(path) is not None)

    def _answer(self, path):
        # The mount point itself still answers: whoever stands beside the share (the test's own
        # clean-up) never waits on it.
        if path != "/" and self._stopped(path):
            # One write a line: calls held at once on several threads must not run their lines
            # together, or a road looking for one would miss it.
            os.write(2, ("held %s %s\n" % (self.call.op, path)).encode(errors="surrogateescape"))
            late = [float(word[5:]) for word in self._stop_words() or [] if word.startswith("late=")]
            answer_at = time.monotonic() + late[0] if late else None
            while self._stopped(path) and (answer_at is None or time.monotonic() < answer_at):
                time.sleep(0.02)
        return os.path.join(self.server, path.lstrip("/"))

    def __call__(self, op, path, *args):
        self.call.op = op
        try:
            return super().__call__(op, path, *args)
        except OSError as error:
            if isinstance(error, FuseOSError):
                raise
            raise FuseOSError(error.errno or errno.EIO)

    def getattr(self, path, fh=None):
        st = os.lstat(self._answer(path))
        attributes = {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime", "st_ino")}
        if self.shown_mode is not None and not stat.S_ISLNK(st.st_mode):
            bits = self.shown_mode if stat.S_ISDIR(st.st_mode) else self.shown_mode & 0o666
            attributes["st_mode"] = stat.S_IFMT(st.st_mode) | bits
        if self.shown_owner is not None:
            attributes["st_uid"] = self.shown_owner
        return attributes

    def readdir(self, path, fh):
        real = self._answer(path if path != "/" else "/.")
        return [".", ".."] + os.listdir(real)

    def readlink(self, path):
        return os.readlink(self._answer(path))

    def access(self, path, mode):
        if not os.access(self._answer(path), mode):
            raise FuseOSError(errno.EACCES)

    def statfs(self, path):
        st = os.statvfs(self._answer(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
            "f_frsize", "f_namemax")}

    # What a writable share adds: the server's folder is changed as a local one would be.
    def open(self, path, flags):
        return os.open(self._answer(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._answer(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        self._answer(path)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        self._answer(path)
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._answer(path), length)

    def flush(self, path, fh):
        self._answer(path)
        return 0

    def fsync(self, path, datasync, fh):
        self._answer(path)
        os.fsync(fh)
        return 0

    def fsyncdir(self, path, datasync, fh):
        self._answer(path)
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def mkdir(self, path, mode):
        os.mkdir(self._answer(path), mode)

    def rmdir(self, path):
        os.rmdir(self._answer(path))

    def unlink(self, path):
        os.unlink(self._answer(path))

    def link(self, target, source):
        if self.link_errno is not None:
            self._answer(target)
            raise FuseOSError(self.link_errno)
        os.link(self._answer(source), self._answer(target))

    def rename(self, old, new):
        real_old = self._answer(old)
        os.rename(real_old, self._answer(new))

    def chmod(self, path, mode):
        if self.shown_mode is not None:
            self._answer(path)
            return
        os.chmod(self._answer(path), mode)

    def utimens(self, path, times=None):
        os.utime(self._answer(path), times)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    writable = "--writable" in arguments
    if writable:
        arguments.remove("--writable")
    own_inode_numbers = "--own-inode-numbers" in arguments
    if own_inode_numbers:
        arguments.remove("--own-inode-numbers")
    on_top = "--on-top" in arguments
    if on_top:
        arguments.remove("--on-top")
    held_paths = None
    if "--held-paths" in arguments:
        at = arguments.index("--held-paths")
        held_paths = arguments[at + 1]
        del arguments[at:at + 2]
    link_errno = None
    if "--link-errno" in arguments:
        at = arguments.index("--link-errno")
        link_errno = int(arguments[at + 1])
        del arguments[at:at + 2]
    shown_mode = None
    if "--shown-mode" in arguments:
        at = arguments.index("--shown-mode")
        shown_mode = int(arguments[at + 1], 8)
        del arguments[at:at + 2]
    shown_owner = None
    if "--shown-owner" in arguments:
        at = arguments.index("--shown-owner")
        shown_owner = int(arguments[at + 1])
        del arguments[at:at + 2]
    server, mount_point, stop_file = arguments[:3]
    FUSE(StoppingShare(server, stop_file, held_paths, link_errno, shown_mode, shown_owner), mount_point, foreground=True, nothreads=False,
         ro=not writable, entry_timeout=0, attr_timeout=0, negative_timeout=0, use_ino=not own_inode_numbers,
         **({"nonempty": True} if on_top else {}))
