// Duplicate check state.
