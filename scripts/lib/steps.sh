# Named, timed steps for the build and test scripts (sourced, not run).
#   step NAME COMMAND [ARGUMENT...]   runs the command under a heading and notes its duration;
#                                     the first failing step ends the script with its status
#   step_table                        prints every step so far with its duration and outcome
# The durations are kept in the file QV_STEP_LOG names, made afresh when it is unset.

if [[ -z ${QV_STEP_LOG:-} ]]; then
    QV_STEP_LOG=$(mktemp "${TMPDIR:-/tmp}/quorvane-steps.XXXXXX")
    export QV_STEP_LOG
fi

step() {
    local name=$1
    shift
    echo
    echo "== $name"
    local started=$SECONDS status=0
    # Started apart and waited for, so that a shell function given as the command stops at its
    # first failing command, as a script would (errexit does not reach into "cmd || ...").
    "$@" &
    wait $! || status=$?
    local seconds=$((SECONDS - started)) outcome=ok
    ((status == 0)) || outcome="FAILED (exit status $status)"
    printf '%s\t%s\t%s\n' "$name" "$seconds" "$outcome" >>"$QV_STEP_LOG"
    echo "-- $name: ${seconds} s, $outcome"
    ((status == 0)) || exit "$status"
}

step_table() {
    [[ -s $QV_STEP_LOG ]] || return 0
    echo
    echo "== Steps"
    awk -F'\t' '{ total += $2; printf "%6d s  %-52s %s\n", $2, $1, $3 }
        END { printf "%6d s  %s\n", total, "in all" }' "$QV_STEP_LOG"
}
