;;; emacs-session.el --- eglot with blockcfg-lsp, as a writer uses it  -*- lexical-binding: t -*-

;; Run by fresh-home with Emacs in batch mode, blockcfg-mode on the load
;; path as the README says, and the script to open in $SCRIPT, in a project
;; of two scripts: starts eglot as M-x eglot does, waits for the server's
;; diagnostics, goes to the definition of a call in the other script,
;; renames the function across both, and writes what came to $RESULT.

(require 'blockcfg-mode)
(require 'eglot)
(require 'flymake)
(require 'xref)

(defvar session-out nil "The lines of the result, last first.")

(defun session-say (format-string &rest args)
  (push (apply #'format format-string args) session-out))

(defun session-wait (predicate seconds)
  "Let the server's messages come until PREDICATE holds or SECONDS pass."
  (let ((end (+ (float-time) seconds)))
    (while (and (not (funcall predicate)) (< (float-time) end))
      (accept-process-output nil 0.05))
    (funcall predicate)))

(defun session-run ()
  (find-file (getenv "SCRIPT"))
  (session-say "mode %s" major-mode)
  (flymake-mode 1)
  ;; As M-x eglot: batch Emacs runs no command loop for eglot-ensure.
  (let ((eglot-sync-connect 20))
    (call-interactively #'eglot)
    (session-wait (lambda () (eglot-current-server)) 20))
  (session-say "server %s" (if (eglot-current-server) "started" "none"))
  (session-wait (lambda () (flymake-diagnostics)) 20)
  (dolist (d (flymake-diagnostics))
    (session-say "message %s" (flymake-diagnostic-text d)))
  ;; The call on line 3, at its name.
  (goto-char (point-min))
  (forward-line 2)
  (search-forward "hud_flash")
  (backward-char 2)
  (let ((found (xref-backend-definitions (xref-find-backend) (xref-backend-identifier-at-point (xref-find-backend)))))
    (dolist (item found)
      (let ((location (xref-item-location item)))
        (session-say "definition %s:%d" (file-name-nondirectory (xref-location-group location))
                     (xref-location-line location)))))
  ;; The rename reaches the other script, which eglot opens to edit once
  ;; the writer says yes to its question.
  (cl-letf (((symbol-function 'y-or-n-p) (lambda (&rest _) (session-say "asked to edit") t)))
    (eglot-rename "hud_blink"))
  (session-say "renamed call %s" (if (save-excursion (goto-char (point-min)) (search-forward "sp_sc_exec_cvar hud_blink" nil t)) "yes" "no"))
  (let ((other (find-buffer-visiting (expand-file-name "hud.src" (file-name-directory (getenv "SCRIPT"))))))
    (session-say "renamed header %s"
                 (if (and other (with-current-buffer other
                                  (save-excursion (goto-char (point-min)) (search-forward "function hud_blink" nil t))))
                     "yes" "no"))))

(condition-case failure
    (session-run)
  (error (session-say "failed %S" failure)))
(with-temp-file (getenv "RESULT")
  (dolist (line (reverse session-out)) (insert line "\n")))
(ignore-errors (eglot-shutdown (eglot-current-server)))
(kill-emacs 0)

;;; emacs-session.el ends here
