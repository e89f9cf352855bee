# The programs a user runs, as the README names them: each one's build target and its path inside
# the build drawer. Sourced by scripts/run.sh (which builds them all) and scripts/start.sh (which
# builds the ones a tree built earlier lacks).
ORVANI_PROGRAMS=(
  "orvani src/orvani"
  "orvani-render src/render/orvani-render"
  "orvani-rx tools/orvani-rx/orvani-rx"
  "orvani-kinevo tools/orvani-kinevo/orvani-kinevo"
  "orvani-terravue tools/orvani-terravue/orvani-terravue"
  "orvani-distributor src/distributor/orvani-distributor"
)

# The build targets of every program.
orvani_program_targets() {
  local entry
  for entry in "${ORVANI_PROGRAMS[@]}"; do
    echo "${entry%% *}"
  done
}

# The build targets of the programs missing from the build drawer $1.
orvani_missing_targets() {
  local entry
  for entry in "${ORVANI_PROGRAMS[@]}"; do
    [ -x "$1/${entry#* }" ] || echo "${entry%% *}"
  done
}
