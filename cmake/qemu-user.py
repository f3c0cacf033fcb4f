#!/usr/bin/python3
"""Runs a program under qemu's user-mode emulator: qemu-user.py QEMU PROGRAM [ARGUMENT...]

Qt starts child processes (QProcess) with clone(CLONE_PIDFD) on any kernel whose waitid()
accepts P_PIDFD, which it takes as the sign of pidfd support (Linux 5.4 on). qemu 7.2, Debian
12's, passes that waitid() through to the kernel but refuses CLONE_PIDFD with EINVAL, so no
QProcess could start under it. A seccomp filter that answers waitid(P_PIDFD, ...) with EINVAL,
as a kernel before 5.4 would, makes Qt take its fork() path instead, which qemu handles. The
filter holds for every process started from here on, so the children get it too.
"""
import errno
import os
import sys

import seccomp

P_PIDFD = 3

rules = seccomp.SyscallFilter(defaction=seccomp.ALLOW)
rules.add_rule(seccomp.ERRNO(errno.EINVAL), "waitid", seccomp.Arg(0, seccomp.EQ, P_PIDFD))
rules.load()
os.execv(sys.argv[1], sys.argv[1:])
