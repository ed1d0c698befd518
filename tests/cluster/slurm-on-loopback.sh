# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the cluster tests: a single-node Slurm of its own (munged,
# slurmctld and slurmd from Debian) on 127.0.0.1, its files in one temporary
# folder, every daemon stopped by its process id when the test ends, or once
# it is gone if it was killed.
#
#   slurm_start FOLDER CPUS   starts it; the clients then find it through
#                             SLURM_CONF, which is exported
#   slurm_stop                stops what slurm_start started (also from a trap)
#   slurm_skip REASON         the test's skip line and status
#
# The requeue of a job is held back by the credential's lifetime
# (cred_expire): here a few seconds, so that a requeued task starts again at
# once rather than after two minutes.

slurm_skip_status=77

slurm_skip() {
    echo "SKIP: $*"
    exit "$slurm_skip_status"
}

# A TCP port on the loopback that nothing listens on.
slurm_free_port() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

slurm_pids=()
slurm_watchdog=

slurm_stop() {
    local pid
    if [ -n "$slurm_watchdog" ]; then
        kill -TERM "$slurm_watchdog" 2>/dev/null || true
        wait "$slurm_watchdog" 2>/dev/null || true
        slurm_watchdog=
    fi
    # The jobs first, so that no task outlives its slurmd: a test that fails
    # half-way leaves some running.
    if [ ${#slurm_pids[@]} -gt 0 ] && [ -n "${SLURM_CONF:-}" ]; then
        scancel --quiet --user="$(id -un)" 2>/dev/null || true
        for _ in $(seq 150); do
            [ -n "$(squeue -h 2>/dev/null)" ] || break
            sleep 0.1
        done
    fi
    for pid in "${slurm_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${slurm_pids[@]}"; do
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    slurm_pids=()
}

slurm_start() {
    local dir=$1 cpus=$2
    local need
    [ "$(id -u)" -eq 0 ] || slurm_skip "Slurm's daemons need root (run as root, as CI does)"
    for need in munged mungekey slurmctld slurmd sbatch scontrol sinfo; do
        command -v "$need" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin command -v "$need" >/dev/null 2>&1 ||
            slurm_skip "$need is not installed (scripts/setup installs it)"
    done
    PATH=$PATH:/usr/sbin

    mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
    chmod 700 "$dir/munge"
    mungekey --create --keyfile="$dir/munge/munge.key" --force
    munged --foreground --force --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munge/munged.pid" --seed-file="$dir/munge/seed" \
        --log-file="$dir/log/munged.log" >>"$dir/log/munged.out" 2>&1 &
    slurm_pids+=($!)
    for _ in $(seq 100); do
        [ -S "$dir/munge/socket" ] && break
        sleep 0.1
    done
    [ -S "$dir/munge/socket" ] || { cat "$dir/log/munged."* >&2; return 1; }

    local ctld_port slurmd_port
    ctld_port=$(slurm_free_port) && slurmd_port=$(slurm_free_port) || return 1
    : >"$dir/plugstack.conf"
    cat >"$dir/slurm.conf" <<CONF
ClusterName=zelcalc-test
MailProg=/bin/true
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket,cred_expire=5
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/slurmd-%n
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd-%n.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
SchedulerParameters=sched_interval=1
ReturnToService=2
KillWait=5
MinJobAge=300
SlurmdParameters=config_overrides
NodeName=zelcalc-node NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=zelcalc-node Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$dir/slurm.conf
    slurmctld -D -f "$SLURM_CONF" >>"$dir/log/slurmctld.out" 2>&1 &
    slurm_pids+=($!)
    slurmd -D -f "$SLURM_CONF" -N zelcalc-node >>"$dir/log/slurmd.out" 2>&1 &
    slurm_pids+=($!)
    # Should the test be killed outright (a timeout), this stops the jobs and
    # the daemons once the test is gone.
    (
        exec >/dev/null 2>&1
        slurm_watchdog=
        while kill -0 "$$" 2>/dev/null; do sleep 1; done
        slurm_stop
    ) &
    slurm_watchdog=$!
    for _ in $(seq 300); do
        if sinfo -h -N -o '%T' 2>/dev/null | grep -qx idle; then
            return 0
        fi
        sleep 0.1
    done
    echo "Slurm did not come up:" >&2
    tail -n 20 "$dir/log/"* >&2
    return 1
}
