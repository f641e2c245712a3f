"""Stand-in for the backend-side export package of the bundled to-do example (see ``ir``)."""
