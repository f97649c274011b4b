# Server checks tests.
