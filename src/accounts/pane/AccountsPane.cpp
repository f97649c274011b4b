// The Accounts pane handlers.
