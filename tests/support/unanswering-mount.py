#!/usr/bin/python3
"""A share whose server stops answering: mounts SERVER_FOLDER at MOUNT_POINT, read-only, until this
process is killed. While STOP_FILE doesn't exist the share answers as the folder would; from the
moment it does, every look-up, attribute read and listing below the mount point waits for ever, as a
network file system does once its server has gone quiet. The kernel keeps no answer, so that the
stop holds at once.
    unanswering-mount.py SERVER_FOLDER MOUNT_POINT STOP_FILE
"""
import errno
import os
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations


class StoppingShare(Operations):
    def __init__(self, server, stop_file):
        self.server = server
        self.stop_file = stop_file

    def _answer(self, path):
        # The mount point itself still answers: whoever stands beside the share (the test's own
        # clean-up) never waits on it.
        if path != "/" and os.path.exists(self.stop_file):
            threading.Event().wait()
        return os.path.join(self.server, path.lstrip("/"))

    def getattr(self, path, fh=None):
        real = self._answer(path)
        try:
            st = os.lstat(real)
        except OSError as error:
            raise FuseOSError(error.errno)
        return {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        real = self._answer(path if path != "/" else "/.")
        return [".", ".."] + os.listdir(real)

    def readlink(self, path):
        return os.readlink(self._answer(path))

    def access(self, path, mode):
        if not os.access(self._answer(path), mode):
            raise FuseOSError(errno.EACCES)


if __name__ == "__main__":
    server, mount_point, stop_file = sys.argv[1:4]
    FUSE(StoppingShare(server, stop_file), mount_point, foreground=True, nothreads=False, ro=True,
         entry_timeout=0, attr_timeout=0, negative_timeout=0)
